// The flag tables of the flag sets.
#include "kinds/flag_sets.h"

namespace tamarak {

#define TAMARAK_FLAG_SET(T)                        \
  template <>                                      \
  const char* const FlagsCodec<T>::name = #T;      \
  template <>                                      \
  const FlagInfo<T> FlagsCodec<T>::flags[] = {
#define TAMARAK_FLAG(NAME) {&Set::NAME, #NAME},
#define TAMARAK_FLAG_SET_END(T) {nullptr, nullptr}};
#include "tamarak/tables/flags.def"

}  // namespace tamarak
