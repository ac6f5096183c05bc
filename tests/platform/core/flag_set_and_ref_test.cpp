/*
 * Checks the membership and set operators of FlagSet over an enum, and the counting of Ref through
 * an object that reports its own deletion in a caller's flag.
 */
#include "platform/core/flag_set.h"
#include "platform/core/ref.h"

#include <gtest/gtest.h>

namespace {

// A mask of 32 bits could not hold value 63, so cLast checks that high enumerators work.
enum Colour { cRed, cGreen, cBlue, cLast = 63 };

TEST(FlagSet, IncludeExcludeAndSetAlgebra)
{
  FlagSet<Colour> s{cRed, cBlue};
  EXPECT_TRUE(s.Contains(cRed));
  EXPECT_FALSE(s.Contains(cGreen));
  s.Include(cLast).Exclude(cRed);
  EXPECT_EQ(s, (FlagSet<Colour>{cBlue, cLast}));
  EXPECT_EQ((FlagSet<Colour>{cRed, cGreen} * FlagSet<Colour>{cGreen, cBlue}), FlagSet<Colour>(cGreen));
  EXPECT_EQ((FlagSet<Colour>{cRed, cGreen} - cRed), FlagSet<Colour>(cGreen));
  EXPECT_TRUE(FlagSet<Colour>().Empty());
}

struct Counted {
  int FCount = 0;
  bool* FFreed;
  explicit Counted(bool* freed) : FFreed(freed) {}
  void AddRef() { ++FCount; }
  // The flag is written before the delete because FFreed belongs to the object being destroyed.
  void Release() { if (--FCount == 0) { *FFreed = true; delete this; } }
};

TEST(Ref, CopiesShareAndLastReleaseFrees)
{
  bool freed = false;
  {
    Ref<Counted> a(new Counted(&freed));
    EXPECT_EQ(a->FCount, 1);
    Ref<Counted> b = a;
    EXPECT_EQ(a->FCount, 2);
    // The move hands over b's reference, so the count stays at 2.
    Ref<Counted> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->FCount, 2);
    c = nullptr;
    EXPECT_EQ(a->FCount, 1);
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);
}

}  // namespace
