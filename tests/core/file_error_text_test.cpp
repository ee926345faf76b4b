/*
 * Checks the Dutch text given for an error number: a table of errno values with their exact texts,
 * then the fallback for numbers without one. FileErrorText takes a plain errno or a
 * std::error_code, and both forms must lead to the same words.
 */
#include "core/file_error_text.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using sorvex::FileErrorText;

TEST(FileErrorText, EveryFileErrorTheUserMeetsInDutch) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {ENAMETOOLONG, "de naam van het bestand of de map is te lang"},
      {EFBIG, "het bestand wordt groter dan toegestaan (grens voor de bestandsgrootte bereikt)"},
      {ENOSPC, "de schijf is vol"},
      {EDQUOT, "de schijfruimte die voor deze gebruiker is toegestaan, is op"},
      {EACCES, "geen toegang: onvoldoende rechten"},
      {EPERM, "deze bewerking is niet toegestaan"},
      {EROFS, "de schijf is alleen-lezen"},
      {ENOENT, "het bestand of de map bestaat niet"},
      {EEXIST, "er bestaat al een bestand met die naam"},
      {EISDIR, "er staat een map onder die naam"},
      {ENOTDIR, "een deel van het pad is geen map"},
      {EIO, "lees- of schrijffout van de schijf"},
      {EMFILE, "er zijn te veel bestanden tegelijk geopend"},
      {EXDEV, "het bestand kan niet naar een andere schijf verplaatst worden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileErrorText(c.number), c.text) << c.number;
  }
  // A number without its own text names the number, never the English one.
  EXPECT_EQ(FileErrorText(EPROTO), "systeemfout nummer " + std::to_string(EPROTO));
  EXPECT_EQ(FileErrorText(987654), "systeemfout nummer 987654");
  // strerror gives the C library's own wording for the same number, so this fails if that wording
  // is ever added behind the Dutch text.
  for (const Case& c : cases)
    EXPECT_EQ(FileErrorText(c.number).find(std::strerror(c.number)), std::string::npos) << c.number;
  // This code is in the generic category and the next one in the system category; both must be
  // recognised by their errno value.
  EXPECT_EQ(FileErrorText(std::make_error_code(std::errc::no_space_on_device)), "de schijf is vol");
  EXPECT_EQ(FileErrorText(std::error_code(ENAMETOOLONG, std::system_category())),
            "de naam van het bestand of de map is te lang");
}
