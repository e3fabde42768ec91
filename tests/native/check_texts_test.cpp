// The check that the code asks for its texts by name (tools/check-texts.py),
// run on a small tree beside the real text numbers: each way of passing a
// bare number is a fault naming its line, and a name (with a series offset)
// is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace {

// The check's output and exit status on a tree holding the real
// base/text_ids.h and one source file.
ShellRun CheckTree(const std::string& name, const std::string& source) {
    std::string root = ScratchDir("check-texts-" + name);
    std::filesystem::create_directories(root + "/base");
    std::filesystem::create_directories(root + "/app");
    WriteTestFile(root + "/base/text_ids.h",
                  ReadTestFile(std::string(VISTARIUM_SOURCE_DIR) + "/base/text_ids.h"));
    WriteTestFile(root + "/app/probe.cpp", source);
    return RunShell("python3 " +
                        ShellQuote(std::string(VISTARIUM_SOURCE_DIR) + "/tools/check-texts.py") +
                        " " + ShellQuote(root) + " 2>&1",
                    ErrorOutput::Merged);
}

}  // namespace

TEST(CheckTexts, EveryBareTextNumberIsAFaultOnItsLine) {
    if (!HaveCommand("python3")) MISSING_TOOL("python3");
    struct Case {
        const char* name;
        const char* source;
        const char* fault;  // "" for none
    } cases[] = {
        {"literal", "void A() {\n  LoadText(653);\n}\n", "app/probe.cpp:2: LoadText(653)"},
        {"literal-on-next-line", "void A() {\n  LoadText(\n      1650);\n}\n",
         "app/probe.cpp:2: LoadText(1650)"},
        {"small-numbers-chosen", "void A(bool ok) {\n  LoadText(ok ? 12 : 13);\n}\n",
         "app/probe.cpp:2: LoadText(ok ? 12 : 13)"},
        {"name-and-literal-offset", "void A() {\n  LoadText(kTextBadFileHeader + 1);\n}\n",
         "app/probe.cpp:2: LoadText(kTextBadFileHeader + 1)"},
        {"variable-set-to-a-literal", "void A() {\n  int number = 653;\n  LoadText(number);\n}\n",
         "app/probe.cpp:2: number = 653 is passed to LoadText"},
        {"number-defined-outside-the-table", "constexpr int kTextOwnMessage = 2001;\n",
         "app/probe.cpp:1: the text number kTextOwnMessage = 2001"},
        {"text-number-function-returning-a-literal",
         "int StepTextNumber(int step) {\n  if (step) return 653;\n  return 0;\n}\n",
         "app/probe.cpp:2: StepTextNumber returns the bare text number 653"},
        {"names",
         "void A(int i) {\n  LoadText(kTextBadFileHeader);\n  LoadText(kTextExifNames + i);\n}\n",
         ""},
        {"numbers-in-comments-and-texts",
         "// LoadText(653) was the old way\nvoid A() { Log(\"LoadText(653)\"); }\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellRun run = CheckTree(c.name, c.source);
        if (*c.fault == 0) {
            EXPECT_EQ(run.status, 0) << run.out;
        } else {
            EXPECT_EQ(run.status, 1) << run.out;
            EXPECT_NE(run.out.find(c.fault), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("1 text number fault(s)"), std::string::npos) << run.out;
        }
    }
}
