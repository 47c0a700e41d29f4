// Strings of the string table: copied whole when they fit, cut between
// characters when they do not, and never read past a short resource.
#include "platform/win/dialogs/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace {

std::vector<uint8_t> Counted(const std::string& text, uint8_t claimed) {
  std::vector<uint8_t> bytes{claimed};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(StringTable, StringsFitTheBufferAndStayWithinTheirResource) {
  const ResFileRef file = CreateResourceFile(MakeTestFolder("string_table") + "/strings");
  ASSERT_NE(file, -1);
  AddResource(FourCC("KSTR"), 444, Counted("Mouse Button 4", 14));
  AddResource(FourCC("KSTR"), 450, Counted("aé", 3));
  AddResource(FourCC("KSTR"), 451, Counted("abc", 200));  // claims more than it holds
  AddResource(FourCC("KSTR"), 452, {});
  struct Case {
    UINT id;
    int32_t capacity;
    std::string text;
  };
  const Case cases[] = {{444, 256, "Mouse Button 4"}, {444, 6, "Mouse"}, {450, 4, "aé"}, {450, 3, "a"},
                        {451, 256, "abc"},            {452, 256, ""},     {453, 256, ""}};
  for (const Case& c : cases) {
    char buffer[256];
    std::fill(buffer, buffer + sizeof buffer, 'x');
    EXPECT_EQ(LoadString(0, c.id, buffer, c.capacity), int32_t(c.text.size())) << c.id << " " << c.capacity;
    EXPECT_EQ(std::string(buffer), c.text) << c.id << " " << c.capacity;
  }
  TbResourceFileClose(file);
}

}  // namespace
