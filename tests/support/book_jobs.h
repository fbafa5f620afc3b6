// Small complete jobs on the public class, shared by the robustness tests
// (failed writes, failed allocations, threads): each runs one session from
// open to close and stops at the first member that reports an error,
// discarding the book.
#ifndef QORVEX_TESTS_SUPPORT_BOOK_JOBS_H
#define QORVEX_TESTS_SUPPORT_BOOK_JOBS_H

#include <qorvex/qorvex.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qtest {

// When set, called with true before and with false after the jobs' own
// allocations (the summary a read job builds), which are not the library's.
extern void (*g_jobOwnWork)(bool entering);

// The template the template job fills (a copy of tests/data/lo97_template.xls
// is used: its first sheet holds the variable "**Title").
std::string JobTemplatePath();

// A new BIFF8 book at target with texts (one of them Japanese), numbers,
// borders, a background colour, a number format and formulas, closed
// saving. Returns 0 or the first ErrorNo.
std::int32_t RunNewBookJob(QorvexR::Qorvex& xl, const std::string& target);

// The book at path read: the values of A1:D3 of its first sheet and the
// used range, described one per line in summary. Returns 0 or the first
// ErrorNo.
std::int32_t RunReadJob(QorvexR::Qorvex& xl, const std::string& path, std::string& summary);

// The template tpl filled into target: its "**Title" variable, two more
// cells of the first sheet, closed saving. An empty tpl edits target in
// place. Returns 0 or the first ErrorNo.
std::int32_t RunTemplateJob(QorvexR::Qorvex& xl, const std::string& tpl, const std::string& target);

// The names of the files in dir that are not in keep (leftovers of a
// session: work files, temporary copies).
std::vector<std::string> FilesOtherThan(const std::string& dir, const std::vector<std::string>& keep);

}  // namespace qtest

#endif  // QORVEX_TESTS_SUPPORT_BOOK_JOBS_H
