#include "platform/thread_owned.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace tamarak {

#ifdef _WIN32
// Fiber-local storage: its callback runs when a thread of any origin ends,
// and it keeps nothing in the compiler's emulated thread storage. 64-bit
// Windows has one calling convention, so the deleter is the callback.
#ifndef _WIN64
#error "the deleter passed to FlsAlloc must be a WINAPI function on 32-bit Windows"
#endif
ThreadSlot::ThreadSlot(void (*destroy)(void*)) {
  DWORD key = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(destroy));
  if (key == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
  key_ = key;
}

void* ThreadSlot::Get() const { return FlsGetValue(static_cast<DWORD>(key_)); }

bool ThreadSlot::Set(void* object) const { return FlsSetValue(static_cast<DWORD>(key_), object) != 0; }
#else
static_assert(sizeof(pthread_key_t) <= sizeof(unsigned long), "a thread key fits the slot");

ThreadSlot::ThreadSlot(void (*destroy)(void*)) {
  pthread_key_t key;
  if (pthread_key_create(&key, destroy) != 0) throw std::bad_alloc();
  key_ = static_cast<unsigned long>(key);
}

void* ThreadSlot::Get() const { return pthread_getspecific(static_cast<pthread_key_t>(key_)); }

bool ThreadSlot::Set(void* object) const {
  return pthread_setspecific(static_cast<pthread_key_t>(key_), object) == 0;
}
#endif

}  // namespace tamarak
