/*
 * Builds saves and maps purely from counts and index arithmetic, so the same arguments give the
 * same records on every run. MakeSave fills the lists of a save one after the other and gets its
 * map events from Event, which in turn gets its command lists from Command.
 */
#include "save_generator.h"

#include <string>

namespace bench {

using namespace tamarak;

namespace {
// The text holds an ampersand and angle brackets so that writing XML has something to escape. For
// i = 8 the code is 10120 and the indent 2.
EventCommand Command(int i) {
  EventCommand command;
  command.code = 10110 + (i % 7) * 10;
  command.indent = i % 3;
  command.string = "Message line " + std::to_string(i) + ": the hero walks on & on <quietly>";
  command.parameters = {i, i * 3, -1, 255};
  return command;
}

// Ids run along rows of 64 squares: event 65 stands at x 1, y 1.
SaveMapEvent Event(int id, const SaveShape& shape) {
  SaveMapEvent event;
  event.id = id;
  event.map_id = 1 + id % 20;
  event.position_x = id % 64;
  event.position_y = id / 64;
  event.facing1 = 2;
  event.anim_frame = 0;
  event.sprite_name = "Chara" + std::to_string(id % 9);
  event.sprite_id = id % 8;
  event.flash_current_level = 0.25 * (id % 4);
  for (int k = 0; k < 6; ++k) {
    MoveCommand move;
    // The six steps get the ids 0, 1, 34, 32, 4 and 5; the one with 34 also carries a string.
    move.command_id = k == 2 ? 34 : (k == 3 ? 32 : k);
    if (move.command_id == 34) move.parameter_string = "Walk";
    move.parameter_a = k;
    event.move_route.move_commands.push_back(move);
  }
  event.move_route.repeat = id % 2 == 0;
  SaveEventCommands frame;
  frame.id = 1;
  for (int k = 0; k < shape.commands_per_event; ++k) frame.commands.push_back(Command(id + k));
  frame.commands_size = static_cast<int32_t>(frame.commands.size());
  frame.current_command = 1;
  event.event_data.commands.push_back(frame);
  return event;
}
}  // namespace

Save MakeSave(const SaveShape& shape) {
  Save save;
  save.title.hero_name = "Benchmark Hero";
  save.title.hero_level = 42;
  save.title.face1_name = "Faces";
  for (int i = 0; i < shape.switches; ++i) save.system.switches.push_back(i % 3 == 0);
  save.system.switches_size = shape.switches;
  // The factor spreads the values over different encoded lengths: in seven-bit groups 0 takes one
  // byte, 7919 two and 23757 three.
  for (int i = 0; i < shape.variables; ++i) save.system.variables.push_back(i * 7919);
  save.system.variables_size = shape.variables;
  save.system.current_music.name = "Field";
  for (int i = 0; i < shape.pictures; ++i) {
    SavePicture picture;
    picture.id = i + 1;
    picture.name = "picture" + std::to_string(i);
    picture.current_x = 10.5 + i;
    picture.current_y = 20.25 + i;
    picture.current_magnify = 100;
    picture.finish_x = 300;
    picture.finish_y = 200;
    save.pictures.push_back(picture);
  }
  for (int i = 0; i < shape.actors; ++i) {
    SaveActor actor;
    actor.id = i + 1;
    actor.name = "Actor " + std::to_string(i);
    actor.level = 10 + i;
    actor.skills = {1, 2, 3, 5, 8};
    actor.skills_size = 5;
    actor.equipped = {1, 0, 3, 0, 5};
    save.actors.push_back(actor);
  }
  save.inventory.gold = 12345;
  for (int i = 0; i < shape.actors; ++i) save.inventory.party.push_back(static_cast<int16_t>(i + 1));
  save.inventory.party_size = shape.actors;
  save.map_info.chipset_id = 1;
  for (int i = 0; i < shape.map_events; ++i) save.map_info.events.push_back(Event(i + 1, shape));
  return save;
}

Map MakeTileMap(int side) {
  Map map;
  map.width = side;
  map.height = side;
  // Widened before multiplying, since a side of 50000 gives a product beyond a 32-bit int.
  size_t squares = size_t(side) * size_t(side);
  map.lower_layer.resize(squares);
  map.upper_layer.resize(squares);
  for (size_t i = 0; i < squares; ++i) {
    // Six squares of seven hold 5143; the others vary, as with i = 7, where 259 is added to 4000
    // to make 4259.
    map.lower_layer[i] = static_cast<int16_t>(i % 7 ? 5143 : 4000 + (i * 37) % 700);
    map.upper_layer[i] = static_cast<int16_t>(i % 5 ? 10000 : 10000 + i % 144);
  }
  return map;
}

}  // namespace bench
