/*
 * Helpers for opening a book, finding a sheet, writing a typed value and reporting errors.
 * ReadInput reports its own failures on stderr through Fail and hands back an exit status, while
 * FindSheet and WriteValue print nothing, so their callers must test the result. The library keeps
 * its last error inside the Qorvex object, so LibraryError has to run before another call on that
 * object can change it.
 */
#include "common.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qorvex_cli {
namespace {

using namespace QorvexR;

std::string_view Explanation(std::int32_t no) {
  switch (no) {
    case errDontOpen: return "the file cannot be opened as a book, or no book is open";
    case errFileHandle: return "unknown book";
    case errNotOpen: return "the book is not open";
    case errSheetNo: return "no such sheet";
    case errWrite: return "the file cannot be written";
    case errAction: return "not possible on this book";
    case errDataCat: return "the value has the wrong kind";
    case errLength: return "the text is too long";
    case errLocate: return "the position lies outside the sheet";
    case errAttr: return "bad format attribute";
    case errParam: return "bad parameter";
    case errNoData: return "no data";
    case errVarPoint: return "the template has no such variable on this sheet";
    case errMemory1:
    case errMemory2: return "out of memory";
    case errCreate: return "the file cannot be created";
    case errTempCreate: return "the template copy cannot be created";
    case errTempOpen: return "the template cannot be opened or taken in whole";
    case errStream: return "the file holds no workbook stream";
    case errProtect: return "the book is protected";
    case errDoubleOpen: return "the book is open already";
    case errPassword: return "the book is encrypted with a password";
    case errMaxFileName: return "the file name is too long";
    case errInvalidFileName: return "the file name is not valid";
    default: return "";
  }
}

}  // namespace

// A number without an explanation yields an empty view, and the parentheses are then left out.
std::string LibraryError(const Qorvex& xl) {
  const std::int32_t no = xl.ErrorNo();
  std::string s = "error " + std::to_string(no) + ": " + xl.ErrorMessage();
  if (const std::string_view e = Explanation(no); !e.empty()) s += " (" + std::string(e) + ")";
  return s;
}

// The precision argument is needed because a string_view need not end in a null. Returning the
// status lets a caller report and return in one statement.
int Fail(int status, std::string_view text) {
  std::fprintf(stderr, "qorvex: %.*s\n", static_cast<int>(text.size()), text.data());
  return status;
}

int ReadInput(Qorvex& xl, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return Fail(kExitInput, path + ": no such file");
  if (xl.ReadBook(path) != 0) return Fail(kExitInput, path + ": cannot be read: " + LibraryError(xl));
  return kExitOk;
}

// The name is tried first, so a sheet named "2" wins over the second sheet; otherwise "2" gives
// index 1.
std::int32_t FindSheet(Qorvex& xl, const std::string& spec) {
  const std::int32_t byName = xl.SheetNo2(spec);
  if (byName >= 0) return byName;
  // Five digits at most keep stoi within range, so it cannot throw.
  if (spec.empty() || spec.size() > 5 || spec.find_first_not_of("0123456789") != std::string::npos) return -1;
  const std::int32_t n = std::stoi(spec);
  return n >= 1 && n <= xl.SheetCount() ? n - 1 : -1;
}

xlErrorNo WriteValue(Qorvex& xl, const TypedValue& v) {
  switch (v.kind) {
    case ValueKind::kEmpty: xl.Str(""); break;
    case ValueKind::kText: xl.Str(v.text); break;
    case ValueKind::kNumber: xl.Double(v.number); break;
    case ValueKind::kDate:
    case ValueKind::kDateTime: {
      xl.Double(v.number);
      // A failed write must not go on to formatting, and its error number is what gets returned.
      if (xl.ErrorNo() != errNoError) break;
      CellAttr attr;
      const std::int32_t xf = xl.AttrNo();
      if (xf > 0) xl.GetAttr(xf, attr);
      // A number format already on the cell is kept; the default applies only where there is none.
      if (xf <= 0 || attr.FmtNo <= 0) xl.Format(v.kind == ValueKind::kDate ? kDateFormat : kDateTimeFormat);
      break;
    }
  }
  return xl.ErrorNo();
}

// With keyword "#", both "a" and "#a" give "#a".
std::string VariableText(std::string_view name, std::string_view keyword) {
  if (name.substr(0, keyword.size()) == keyword) return std::string(name);
  return std::string(keyword) + std::string(name);
}

}  // namespace qorvex_cli
