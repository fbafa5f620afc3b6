// What the subcommands of the program share: exit statuses, error reports,
// opening books and writing typed values.
#ifndef QORVEX_TOOLS_COMMON_H
#define QORVEX_TOOLS_COMMON_H

#include <qorvex/qorvex.h>

#include <string>
#include <string_view>

#include "text_values.h"

namespace qorvex_cli {

// Exit statuses, as `qorvex --help` lists them.
enum ExitStatus : int {
  kExitOk = 0,       // done, or a clean book
  kExitFailed = 1,   // some records failed, the fill failed, or check found problems
  kExitUsage = 2,    // bad usage: unknown option, bad argument or range
  kExitInput = 3,    // an input (book, template, CSV, JSON) cannot be read
  kExitOutput = 4,   // an output cannot be written
};

// The library's error of xl: "error N: message (explanation)".
std::string LibraryError(const QorvexR::Qorvex& xl);
// Prints "qorvex: text" on stderr and returns status.
int Fail(int status, std::string_view text);

// Opens path for reading into xl; on failure prints why and returns the
// exit status (kExitInput), else kExitOk.
int ReadInput(QorvexR::Qorvex& xl, const std::string& path);

// The sheet named by spec (a name, or a number from 1), -1 when the book has
// none.
std::int32_t FindSheet(QorvexR::Qorvex& xl, const std::string& spec);

// Writes v into every cell of xl's cursor; a date gets the date format
// when its cell has the General format (a format the template gave it is
// kept). Returns the library's error number.
QorvexR::xlErrorNo WriteValue(QorvexR::Qorvex& xl, const TypedValue& v);

// "Name" of a variable with the keyword in front unless it has it.
std::string VariableText(std::string_view name, std::string_view keyword);

}  // namespace qorvex_cli

#endif  // QORVEX_TOOLS_COMMON_H
