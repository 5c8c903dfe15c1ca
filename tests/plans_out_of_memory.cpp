// Runs out of memory at the Nth allocation of a first document write,
// then writes the same database again with memory to spare: the second
// document must hold the whole database, however far the first got.
// plans_out_of_memory N: exit 0 when it does, 1 when it does not, 3 when
// the first write needed fewer than N allocations and so did not fail.
#include <cstdlib>
#include <new>
#include <string>

#include "tamarak/files.h"
#include "tamarak/rpg_database.h"

namespace {
long countdown = -1;

void* Allocate(std::size_t size) {
  if (countdown >= 0 && countdown-- == 0) return nullptr;
  return std::malloc(size ? size : 1);
}
}  // namespace

// Every form of new and delete, so that all of them pair malloc with free.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// What this operator new gives comes from malloc: free is its match,
// though the compiler takes it for new's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tamarak::Database database;
  database.actors.resize(2);
  database.actors[1].name = "Alex";
  database.skills.resize(1);
  database.skills[0].name = "Fire";
  database.system.title_name = "Title";
  std::string first;
  bool failed = false;
  countdown = std::atol(argv[1]);
  try {
    (void)tamarak::WriteDocument(database, first);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  countdown = -1;
  if (!failed) return 3;
  std::string second;
  if (!tamarak::WriteDocument(database, second)) return 1;
  tamarak::Database back;
  if (!tamarak::ReadDocument(second, back)) return 1;
  return back == database ? 0 : 1;
}
