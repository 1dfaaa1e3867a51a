// An object that each thread keeps from one use to the next (buffers whose memory stays from
// file to file), destroyed when the thread ends.
#pragma once

#ifdef _WIN32
#include <pthread.h>
#endif

namespace korva {

// This thread's object of type `T`, made on its first use. Each place that needs one of its
// own gives a type of its own.
template <typename T>
T& ThreadScratch() {
#ifdef _WIN32
  // MinGW frees a thread_local's storage before it runs the destructor of the object in it
  // when a thread ends, which corrupts the heap that other threads still use: the object
  // lives on the heap instead, under a key whose destructor frees it.
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, [](void* object) { delete static_cast<T*>(object); });
    return made;
  }();
  auto* object = static_cast<T*>(pthread_getspecific(key));
  if (object == nullptr) {
    object = new T();
    pthread_setspecific(key, object);
  }
  return *object;
#else
  static thread_local T object;
  return object;
#endif
}

}  // namespace korva
