#include "platform/folders.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

TEST(Folders, EnvironmentMovesEachFolder)
{
    hxtest::TempDir dir;
    hxtest::ScopedEnv a("HX_APPDATA_DIR", dir / "appdata/");
    hxtest::ScopedEnv d("HX_DOCUMENTS_DIR", dir / "docs");
    hxtest::ScopedEnv t("HX_TEMP_DIR", dir / "tmp");
    hxtest::ScopedEnv r("HX_RUNTIME_DIR", dir / "run");
    hxtest::ScopedEnv g("HX_REGISTRY_FILE", std::nullopt);
    EXPECT_EQ(CommonAppDataFolder(), dir / "appdata");
    EXPECT_EQ(DocumentsFolder(), dir / "docs");
    EXPECT_EQ(TempFolder(), dir / "tmp");
    EXPECT_EQ(RegistryFile(), dir / "appdata/hx-registry.ini");
    EXPECT_EQ(RuntimeFolder(), dir / "run");
    struct stat st{};
    EXPECT_EQ(::stat((dir / "run").c_str(), &st), 0);
}

TEST(Folders, XdgDefaults)
{
    hxtest::ScopedEnv a("HX_APPDATA_DIR", std::nullopt);
    hxtest::ScopedEnv x("XDG_DATA_HOME", "/srv/xdg");
    hxtest::ScopedEnv d("HX_DOCUMENTS_DIR", std::nullopt);
    hxtest::ScopedEnv xd("XDG_DOCUMENTS_DIR", std::nullopt);
    hxtest::ScopedEnv h("HOME", "/home/op");
    EXPECT_EQ(CommonAppDataFolder(), "/srv/xdg");
    EXPECT_EQ(DocumentsFolder(), "/home/op/Documents");
}

TEST(Folders, ProgramFolderIsTheExecutablesFolder)
{
    hxtest::ScopedEnv p("HX_PROGRAM_DIR", std::nullopt);
    EXPECT_EQ(ProgramFolder() + "/" + ExtractFileName(ProgramFile()), ProgramFile());
    hxtest::ScopedEnv q("HX_PROGRAM_DIR", "/opt/hx/bin/");
    EXPECT_EQ(ProgramFolder(), "/opt/hx/bin");
}

TEST(Folders, PathHelpers)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/b"), "/a/b/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/b//"), "/a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.ini"), "/a/b");
    EXPECT_EQ(ExtractFileName("/a/b/c.ini"), "c.ini");
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/hxzaimu.exe", ".ini"), "/a/hxzaimu.ini");
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(NativeSeparators("brentix\\rideraridir"), "brentix/rideraridir");
}
