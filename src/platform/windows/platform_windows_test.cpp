// The Windows platform's aligned new and delete, which stand in for the C++
// library's: each form gives memory at its alignment that can be written
// whole and given back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

TEST(AlignedNew, EveryFormGivesItsAlignment) {
  for (const std::size_t align : {16u, 64u, 4096u, 65536u}) {
    for (const std::size_t size : {0u, 1u, 4095u, 4096u, 1u << 20}) {
      const std::align_val_t a{align};
      void* p = ::operator new(size, a);
      void* q = ::operator new[](size, a);
      void* r = ::operator new(size, a, std::nothrow);
      for (void* m : {p, q, r}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % align, 0u) << align << " " << size;
        std::memset(m, 0xA5, size);
      }
      ::operator delete(p, a);
      ::operator delete[](q, size, a);
      ::operator delete(r, a, std::nothrow);
    }
  }
}

TEST(AlignedNew, TooMuchIsBadAlloc) {
  volatile std::size_t huge = SIZE_MAX - 8;  // known only at run time
  EXPECT_THROW(static_cast<void>(::operator new(huge, std::align_val_t{4096})), std::bad_alloc);
  EXPECT_EQ(::operator new(huge, std::align_val_t{4096}, std::nothrow), nullptr);
}

}  // namespace
