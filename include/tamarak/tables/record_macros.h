// The row macros of the record tables (see record_tables.h), included by
// each table at its start: a macro its consumer did not define expands to
// nothing, and TAMARAK_RECORD_WITH_ID to TAMARAK_RECORD, so a consumer
// defines only the macros it needs. Each table undefines all of them at its
// end; a consumer that includes several tables in a row defines them again
// before each one.
#ifndef TAMARAK_RECORD
#define TAMARAK_RECORD(T)
#endif
#ifndef TAMARAK_RECORD_WITH_ID
#define TAMARAK_RECORD_WITH_ID(T) TAMARAK_RECORD(T)
#endif
#ifndef TAMARAK_FIELD
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT)
#endif
#ifndef TAMARAK_SIZE
#define TAMARAK_SIZE(ID, NAME)
#endif
#ifndef TAMARAK_COUNT
#define TAMARAK_COUNT(COUNT, LIST)
#endif
#ifndef TAMARAK_PARALLEL
#define TAMARAK_PARALLEL(LIST, OTHER)
#endif
#ifndef TAMARAK_TILES
#define TAMARAK_TILES(LIST, WIDTH, HEIGHT)
#endif
#ifndef TAMARAK_END
#define TAMARAK_END(T)
#endif
