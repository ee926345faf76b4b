/*
 * Checks that pictures are loaded once and then handed out from a cache, while a failed load is
 * not remembered.
 */
#include "core/ui/pictures.h"

#include <gtest/gtest.h>

#include "core/resources.h"
#include "support/temp_dir.h"

using namespace sorvex;

TEST(Pictures, EachLoadsOnceAndStaysTheSame) {
  struct Case {
    const char* name;
    QPixmap (*get)();
  };
  const Case cases[] = {{"filter", Pictures::iconfinder_filter_1608702},
                        {"Sorvex", Pictures::Sorvex},
                        {"delete64", Pictures::delete64},
                        {"down64", Pictures::down64},
                        {"up64", Pictures::up64},
                        {"right", Pictures::arrowrightcirclefill},
                        {"left", Pictures::arrowleftcirclefill}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPixmap first = c.get();
    ASSERT_FALSE(first.isNull());
    EXPECT_LE(first.width(), 300);
    // Equal cache keys mean the same pixmap data; loading the file again would give a new key.
    EXPECT_EQ(c.get().cacheKey(), first.cacheKey());
  }
  EXPECT_NE(Pictures::up64().cacheKey(), Pictures::down64().cacheKey());
}

TEST(Pictures, MissingFileGivesNothingAndIsTriedAgain) {
  test::TempDir empty;
  SetResourceFolder(empty.path());
  // Needs a picture not loaded earlier in this process, since a cached one would hide the empty
  // folder.
  const QPixmap missing = Pictures::Varnoko();
  // Set back before the checks, so a failure here does not affect later tests.
  SetResourceFolder({});
  EXPECT_TRUE(missing.isNull());
  const QPixmap found = Pictures::Varnoko();
  ASSERT_FALSE(found.isNull());
  EXPECT_EQ(found.size(), QSize(98, 79));
  EXPECT_EQ(Pictures::Varnoko().cacheKey(), found.cacheKey());
}
