// Writes a large generated database: make_database FILE SCALE
// (SCALE thousand switches and variables, SCALE hundred items, actors and
// skills, and SCALE hundred common events of 50 event commands each).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tamarak/files.h"
#include "tamarak/rpg_database.h"

// Builds every record in memory, then writes the file once. SCALE 1 gives 1000 switches, 1000
// variables, 100 each of items, actors, skills and common events, and so 5000 event commands. atoi
// turns text that is no number into 0, which the check refuses. Returns 2 for bad arguments and 1
// when the write fails, with the library's message on standard error.
int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: make_database FILE SCALE\n");
    return 2;
  }
  const int scale = std::atoi(argv[2]);
  tamarak::Database database;
  for (int id = 1; id <= scale * 1000; ++id) {
    tamarak::Switch one;
    one.id = id;
    one.name = "Switch " + std::to_string(id);
    database.switches.push_back(one);
    tamarak::Variable variable;
    variable.id = id;
    variable.name = "Variable " + std::to_string(id);
    database.variables.push_back(variable);
  }
  for (int id = 1; id <= scale * 100; ++id) {
    tamarak::Item item;
    item.id = id;
    item.name = "Item " + std::to_string(id);
    database.items.push_back(item);
    tamarak::Actor actor;
    actor.id = id;
    actor.name = "Actor " + std::to_string(id);
    database.actors.push_back(actor);
    tamarak::Skill skill;
    skill.id = id;
    skill.name = "Skill " + std::to_string(id);
    database.skills.push_back(skill);
    tamarak::CommonEvent event;
    event.id = id;
    event.name = "Event " + std::to_string(id);
    for (int i = 0; i < 50; ++i)
      event.event_commands.push_back({10110, i % 4, "Line " + std::to_string(i) + " of event " + std::to_string(id),
                                      {i, id, 3}});
    database.commonevents.push_back(event);
  }
  tamarak::Options options;
  options.encoding = "1252";
  tamarak::Result result = tamarak::SaveBinary(argv[1], database, options);
  if (!result) std::fprintf(stderr, "%s", result.message.c_str());
  return result ? 0 : 1;
}
