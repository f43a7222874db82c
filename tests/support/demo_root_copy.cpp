/*
 * Hands out demo data roots by copying a ready-made template instead of building each one from
 * scratch. The template's name holds a content key, the seed and the entry count, and beside its
 * appdata tree lie two notes: the data folder it was built in and one line per company.
 * CopyOfDemoRoot copies the tree, moves the registry keys if another store is named, rewrites the
 * absolute paths in the DATALIST table, and rebuilds the returned DemoRoot from the notes and the
 * totals file.
 */
#include "db/common/appinfo.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hxtest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMadeAt = "made-at.txt";        // the data folder the root was made in
constexpr const char* kCompanies = "companies.txt";   // folder, tax kind, entries, name per line

// Makes an SQL string literal by doubling each quote inside, so a folder such as it's becomes
// 'it''s' and cannot end the literal early.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The demo root made once for this seed and entry count, with what the copy
// needs beside it.
std::string DemoRootTemplate(const schematool::DemoOptions& options)
{
    const std::string key =
        ContentKey({schematool::SchemaFile(schematool::DbKind::Control), schematool::SchemaFile(schematool::DbKind::Company),
                    schematool::SchemaFile(schematool::DbKind::FileMan), HX_TEMPLATE_CODE_KEY});
    // Seed and entry count change the generated data, so each pair needs a template of its own;
    // the target folder is left out because the copy supplies it.
    const std::string name = "demo-root-copy-" + key + "-" + std::to_string(options.seed) + "-" +
                             std::to_string(options.entriesPerCompany);
    return MadeOncePerBuild(name, [&](const std::string& part) {
        schematool::DemoOptions made = options;
        made.appDataDir = part + "/appdata";
        const schematool::DemoRoot root = hxtest::CreateDemoRoot(made);
        // DATALIST stores absolute paths under this folder, and the copy needs the exact old
        // prefix to replace it.
        WriteFileBytes(part + "/" + kMadeAt, root.dataRoot + "/data");
        std::ostringstream companies;
        // The name comes last on its line because it may hold blanks and is read up to the line's
        // end.
        for (const schematool::DemoCompany& c : root.companies)
            companies << fs::path(c.folder).filename().string() << '\t' << c.taxKanni << '\t' << c.entries << '\t'
                      << c.name << '\n';
        WriteFileBytes(part + "/" + kCompanies, companies.str());
    });
}

}  // namespace

schematool::DemoRoot CopyOfDemoRoot(schematool::DemoOptions options)
{
    // The template knows neither an own schema folder nor createDatabase, so such requests are
    // built directly.
    if (!options.schemaDir.empty() || options.createDatabase) return hxtest::CreateDemoRoot(options);
    if (options.appDataDir.empty()) throw schematool::SchemaError("no application-data folder given");
    const std::string made = DemoRootTemplate(options);
    const TAppInfoRec app = DefaultAppInfo();
    schematool::DemoRoot root;
    root.dataRoot = fs::absolute(platform::JoinPath(options.appDataDir, platform::NativeSeparators(app.HomeDir))).string();
    const std::string madeRegistry = platform::JoinPath(fs::absolute(options.appDataDir).string(), "hx-registry.ini");
    root.registryFile = options.registryFile.empty() ? madeRegistry : options.registryFile;
    std::error_code ec;
    // Checked before anything is copied, so the template is never mixed into an existing root.
    if (fs::exists(root.dataRoot, ec)) throw schematool::SchemaError("the data root " + root.dataRoot + " exists already");
    fs::create_directories(options.appDataDir);
    fs::copy(made + "/appdata", options.appDataDir, fs::copy_options::recursive);
    if (root.registryFile != madeRegistry) {
        // The product's keys go into the registry store named, beside what it holds.
        const platform::IniFile from(madeRegistry);
        fs::create_directories(fs::path(root.registryFile).parent_path());
        platform::IniFile to(root.registryFile);
        for (const std::string& section : from.ReadSections())
            for (const std::string& key : from.ReadSection(section))
                to.WriteString(section, key, from.ReadString(section, key, ""));
        // The copied tree brought this store along; removing it leaves the keys in the named store
        // alone.
        fs::remove(madeRegistry);
    }

    const std::string dataDir = root.dataRoot + "/data";
    const std::string madeAt = ReadFileBytes(made + "/" + kMadeAt);
    // Swaps the old prefix for the new one: with an old folder /a/data (7 characters), /a/data/x
    // keeps what starts at character 8, /x, behind the new folder. Rows with other paths stay as
    // they are.
    ColumnOf(dataDir + "/" + app.DataDefFile,
             "UPDATE DATALIST SET PASNAME = " + Quoted(dataDir) + " || SUBSTRING(PASNAME FROM CHAR_LENGTH(" +
                 Quoted(madeAt) + ") + 1) WHERE PASNAME STARTING WITH " + Quoted(madeAt));

    const auto totals = schematool::ParseTotals(ReadFileBytes(root.dataRoot + "/" + schematool::DemoTotalsFile));
    std::istringstream companies(ReadFileBytes(made + "/" + kCompanies));
    std::string line;
    while (std::getline(companies, line)) {
        std::istringstream fields(line);
        std::string folder;
        schematool::DemoCompany c;
        fields >> folder >> c.taxKanni >> c.entries;
        // Reading the number stops before the tab, which would otherwise become the first
        // character of the name.
        fields.ignore(1);
        std::getline(fields, c.name);
        c.folder = dataDir + "/" + folder;
        if (const auto t = totals.find(folder); t != totals.end()) c.totals = t->second;
        root.companies.push_back(c);
    }
    return root;
}

}  // namespace hxtest
