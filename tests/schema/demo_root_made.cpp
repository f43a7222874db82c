/*
 * Runs scripts/demo-root with the real generator and keeps the resulting data root for reuse. The
 * key of the kept folder comes from the generator, the script and the sources, so a change to one
 * of them leads to a fresh run. A small wrapper sits between script and generator to save the
 * journal totals apart from the script's messages. CopyingGenerator builds on that root: it writes
 * a shell script that copies it instead of generating data.
 */
#include "demo_root_made.h"

#include "platform/process.h"
#include "tests/support/made_once.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace schematest {

namespace {

// Has no slash at either end; the shell text in CopyingGenerator adds the separators.
const std::string kHome = "brentix/rideraridir";

// The files whose contents the script's stamp and the generator depend on.
std::vector<std::string> MadeFrom(const std::string& generator, const std::string& script)
{
    std::vector<std::string> sources;
    for (const char* folder : {"schema", "tools"})
        for (const auto& e : fs::directory_iterator(std::string(HX_SOURCE_DIR) + "/" + folder)) {
            const std::string ext = e.path().extension().string();
            // Only files directly in the two folders count, since the iterator does not descend; a
            // file with another extension does not change the key.
            if (e.is_regular_file() && (ext == ".sql" || ext == ".cpp" || ext == ".h")) sources.push_back(e.path().string());
        }
    // Directory iteration has no guaranteed order, and the key must not vary with it. The
    // generator and script are put in front afterwards, at fixed positions.
    std::sort(sources.begin(), sources.end());
    sources.insert(sources.begin(), {generator, script});
    return sources;
}

}  // namespace

const DemoRootMade& DemoRootMadeByScript()
{
    // Initialised on the first call only. If the lambda throws, the static stays uninitialised and
    // the next call tries again.
    static const DemoRootMade made = [] {
        const std::string generator = std::string(HX_BINARY_DIR) + "/bin/hxdemo";
        const std::string script = std::string(HX_SOURCE_DIR) + "/scripts/demo-root";
        const std::string path = hxtest::MadeOncePerBuild(
            "demo-root-script-" + hxtest::ContentKey(MadeFrom(generator, script)), [&](const std::string& part) {
                fs::create_directories(part);
                // The generator's standard output is kept on its way to the script.
                const std::string tee = part + "/hxdemo-tee";
                // Without pipefail the pipeline would return tee's exit code, and a failed
                // generator would look like a success. "$@" hands the script's arguments on
                // unchanged.
                hxtest::WriteFileBytes(tee, "#!/bin/bash\nset -o pipefail\n\"" + generator + "\" \"$@\" | tee \"" + part +
                                                "/totals.txt\"\n");
                fs::permissions(tee, fs::perms::owner_all);
                platform::ProcessOptions options;
                options.stdoutFile = part + "/out.txt";
                options.mergeStderr = true;
                // The script is given the wrapper in the generator's place.
                const platform::ProcessResult r = platform::RunProcess({"bash", script, part + "/appdata", tee}, options);
                if (!r.started || r.exitCode != 0)
                    throw std::runtime_error("scripts/demo-root failed (" + std::to_string(r.exitCode) + "): " + r.errorText +
                                             hxtest::ReadFileBytes(part + "/out.txt"));
                fs::remove(tee);
            });
        // Read from path, not part: part is only the folder the work is done in, and the lambda
        // may not have run at all.
        return DemoRootMade{path + "/appdata", hxtest::ReadFileBytes(path + "/out.txt"),
                            hxtest::ReadFileBytes(path + "/totals.txt")};
    }();
    return made;
}

std::string CopyingGenerator(const std::string& folder)
{
    const std::string made = DemoRootMadeByScript().folder;
    const std::string path = folder + "/copying-generator";
    // The first argument is the application data folder, the second the registry file to write.
    // With set -e a failed copy ends the script with an error. The stamp is removed so that a
    // copied one cannot pass for the stamp of the new run.
    hxtest::WriteFileBytes(path, "#!/bin/sh\nset -e\n"
                                 "[ ! -e \"$1/" + kHome + "\" ] || { echo \"the data root exists already\" >&2; exit 1; }\n"
                                 "mkdir -p \"$1/" + kHome + "\"\n"
                                 "cp -R \"" + made + "/" + kHome + "/.\" \"$1/" + kHome + "/\"\n"
                                 "rm -f \"$1/" + kHome + "/demo-stamp\"\n"
                                 "cp \"" + made + "/hx-registry.ini\" \"$2\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

}  // namespace schematest
