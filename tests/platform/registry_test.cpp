/*
 * Reads a registry kept as an INI-style text file, where each section header is a full key path
 * and the lines below it are values. The test writes such a file once and queries it for keys,
 * subkeys and values, then repeats a query on a file that does not exist.
 */
#include "platform/registry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using platform::RegistryStore;

TEST(Registry, KeysValuesAndSubkeys)
{
    hxtest::TempDir dir;
    hxtest::WriteFileBytes(dir / "reg.ini",
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12]\r\nProduct=Acc 12\r\nVersion=12.0.3\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR11]\r\nVersion=11.1.0\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n"
                           "EnableLUA=dword:00000001\r\n");
    const RegistryStore reg(dir / "reg.ini");
    // This key has no section of its own; it exists because longer paths pass through it. Case and
    // a leading backslash do not matter.
    EXPECT_TRUE(reg.KeyExists(RegistryStore::LocalMachine, "\\SOFTWARE\\BRENTIX"));
    EXPECT_TRUE(reg.KeyExists(RegistryStore::LocalMachine, "software\\brentix\\riderARIDIR12"));
    // Whole path components are compared, so BRENT does not match BRENTIX.
    EXPECT_FALSE(reg.KeyExists(RegistryStore::LocalMachine, "SOFTWARE\\BRENT"));
    EXPECT_EQ(reg.SubKeyNames(RegistryStore::LocalMachine, "\\SOFTWARE\\BRENTIX\\"),
              (std::vector<std::string>{"RIDERARIDIR12", "RIDERARIDIR11"}));
    // Only the next component is returned, and once: two sections lie below BRENTIX, yet it is
    // listed a single time.
    EXPECT_EQ(reg.SubKeyNames(RegistryStore::LocalMachine, "SOFTWARE"), (std::vector<std::string>{"BRENTIX", "Microsoft"}));
    EXPECT_EQ(reg.ReadString(RegistryStore::LocalMachine, "SOFTWARE\\BRENTIX\\RIDERARIDIR12", "version"), "12.0.3");
    EXPECT_FALSE(reg.ReadString(RegistryStore::LocalMachine, "SOFTWARE\\BRENTIX\\RIDERARIDIR11", "Product"));
    EXPECT_EQ(reg.ReadInteger(RegistryStore::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                              "EnableLUA"),
              1);
    // A missing file acts as an empty registry and raises no error.
    const RegistryStore empty(dir / "none.ini");
    EXPECT_TRUE(empty.SubKeyNames(RegistryStore::LocalMachine, "SOFTWARE").empty());
}
