// remover carries the deletion program as a binary resource.
// Windows test group: steps (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <windows.h>

TEST(RemoverResources, CarriesDeletionProgram) {
    HRSRC resource =
        FindResourceW(nullptr, L"DeleteExecutable", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    ASSERT_NE(resource, nullptr);
    HGLOBAL loaded = LoadResource(nullptr, resource);
    ASSERT_NE(loaded, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    ASSERT_GT(SizeofResource(nullptr, resource), 1024u);
    EXPECT_EQ(bytes[0], 'M');
    EXPECT_EQ(bytes[1], 'Z');
}
