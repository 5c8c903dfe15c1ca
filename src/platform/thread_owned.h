// Objects of one thread that live until the thread ends, without
// thread_local objects that have destructors. The Windows build's compiler
// runs the destructors of thread_local objects after it has already freed
// their storage, so each ending worker thread freed a stale pointer and
// damaged the heap. Here the thread_local part is a plain pointer, and the
// object is deleted by the system's own end-of-thread callback.
#pragma once

#include <new>

namespace tamarak {

// One slot per kind of object: a system key whose value is the calling
// thread's object, deleted through `destroy` when that thread ends. The key
// is never given back, so a slot lives until the process ends.
class ThreadSlot {
 public:
  explicit ThreadSlot(void (*destroy)(void*));
  void* Get() const;
  // False when the system has no room for the value.
  bool Set(void* object) const;

 private:
  unsigned long key_ = 0;
};

// The calling thread's T, made on its first use in that thread. Its
// destructor runs when the thread ends, except for the main thread's,
// which stays until the process ends (so that code running at exit can
// still use it).
template <typename T>
T& ThreadOwned() {
  static const ThreadSlot slot([](void* object) { delete static_cast<T*>(object); });
  void* object = slot.Get();
  if (!object) {
    object = new T();
    if (!slot.Set(object)) {
      delete static_cast<T*>(object);
      throw std::bad_alloc();
    }
  }
  return *static_cast<T*>(object);
}

}  // namespace tamarak
