#pragma once
// Process set-up of the embedded engine.
//
// With the engine's default server mode (Super) a database file opened by one
// process cannot be opened by another (the program and gbak or isql-fb, or two
// copies of the program): "Database already opened with engine instance,
// incompatible with current". Every process that shares a file must run the
// engine as SuperClassic, which the client library takes from the
// firebird.conf of the folder named by the environment variable FIREBIRD.
// That folder must also hold intl/ with real copies (not links) of
// libfbintl.so and fbintl.conf, or SJIS_0208 is "not installed".
//
// Before its first call into the client library this layer therefore points
// FIREBIRD at a prepared root folder, unless FIREBIRD is already set:
//   HX_FIREBIRD_ROOT                    the folder to use (created when missing)
//   otherwise <runtime folder>/firebird-root-<tag>   (platform::RuntimeFolder();
//   the tag is a hash of the module folder below)
// The folder's plugins.conf makes the installed UDR engine look for external
// routines (the program's module libhxfileops.so: the server-side file
// operations of udr/) in UdrModuleFolder().
// The engine's lock folder (FIREBIRD_LOCK), through which the processes that
// open one database at the same time share it, is one per user:
//   FIREBIRD_LOCK                       when set (created when missing)
//   otherwise <runtime folder>/firebird-lock   (mode 0700, this user's alone)
// never the engine's default /tmp/firebird, which belongs to the group of
// the installed server. Two processes on one file through two lock folders
// would each take the file for its own, so a data root is one user's.
// Child processes (gbak, isql-fb, gfix) inherit both variables. To share a
// file with a tool started by hand, run it with the same FIREBIRD=<folder>
// and FIREBIRD_LOCK=<folder>.
#include <string>

namespace platform::fb {

// Sets up the root folder and FIREBIRD, and the lock folder and
// FIREBIRD_LOCK, once per process; returns the folder FIREBIRD names. Called
// by the layer itself; safe to call again. Throws UnsafeFolderError (its
// message names the folder and what to do) when the lock folder cannot be
// made or used.
std::string PrepareFirebirdEnvironment();

// The lock folder this process gives the engine, made when missing: see
// above. Throws UnsafeFolderError as PrepareFirebirdEnvironment does.
std::string FirebirdLockFolder();

// Writes a root folder for a SuperClassic embedded engine into folder (created
// when missing): firebird.conf with the given extra lines, intl/ and the
// message file copied from the installed engine. Also used by the tests'
// server harness. Throws std::runtime_error when the installed files are not found.
void WriteFirebirdRoot(const std::string& folder, const std::string& confLines);

// True when folder is a complete root folder that no other user could have
// changed: the folders and files this user's own and writable by nobody
// else, the copies equal to the installed engine's files. An untrusted
// folder is built again before use.
bool FirebirdRootTrusted(const std::string& folder);

// With the embedded engine this program is the database server, and the
// server-side file routines running in it serve only the control databases
// that HX_SERVER_CONTROL_DB of this process names (':'-separated). Names path
// there in place of the one this call named before; what was set from
// outside stays. A path holding ':' cannot be named and is left out.
void ServeEmbeddedControlDatabase(const std::string& path);

// The folder holding libhxfileops.so: $HX_UDR_DIR, else udr/ beside the
// program when the module is there, else udr/ of the build tree.
std::string UdrModuleFolder();

// The folder of the installed engine (holding intl/, plugins/, firebird.msg).
std::string InstalledFirebirdDir();

}  // namespace platform::fb
