// qorvex: the command-line program of the library.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "common.h"
#include "subcommands.h"

namespace {

// The TEXT delimiter is needed because the last line contains a parenthesis followed by a quote,
// which would end a plain raw string early.
constexpr const char* kFooter = R"TEXT(Exit statuses:
  0  success (check: the book is clean)
  1  some records failed, the fill failed, or check found problems
  2  bad usage: unknown subcommand or option, bad argument, bad --range or --sheet
  3  an input (book, template, CSV, JSON) cannot be read
  4  an output (book, output directory) cannot be written
Errors go to stderr as "qorvex: what: error N: the library's message (explanation)".)TEXT";

}  // namespace

// Declares the options of each subcommand, parses, then runs the one that was chosen. The parser
// keeps references to the fields of the option structs, so these must stay alive and in place
// until parse returns; fields not given on the command line keep their defaults.
int main(int argc, char** argv) {
  using namespace qorvex_cli;
  CLI::App app{"qorvex: reads, writes, fills and checks .xls workbooks (BIFF5 and BIFF8)", "qorvex"};
  app.footer(kFooter);
  // Exactly one subcommand must be given; otherwise parse throws and the program ends with
  // kExitUsage.
  app.require_subcommand(1);

  InfoOptions info;
  CLI::App* infoCmd = app.add_subcommand("info", "BIFF version, code page, sheets, defined names and counts of a book");
  infoCmd->add_option("BOOK", info.book, "the book")->required();
  infoCmd->add_flag("--json", info.json, "JSON for scripts");

  DumpOptions dump;
  CLI::App* dumpCmd = app.add_subcommand("dump", "cell values of a book");
  dumpCmd->add_option("BOOK", dump.book, "the book")->required();
  dumpCmd->add_option("--sheet", dump.sheet, "a sheet name, or its number from 1 (default: every worksheet)");
  dumpCmd->add_option("--range", dump.range, "cells like A1:D20 (default: the used range)");
  CLI::Option* csvFlag = dumpCmd->add_flag("--csv", dump.csv, "CSV of the range (one sheet: the first unless --sheet)");
  CLI::Option* jsonFlag = dumpCmd->add_flag("--json", dump.json, "JSON: each cell with its kind and value");
  // Giving both flags is a parse error, so RunDump never gets csv and json set together from here.
  csvFlag->excludes(jsonFlag);
  dumpCmd->add_flag("--text", dump.text, "the text each cell shows under its number format");

  NewOptions made;
  CLI::App* newCmd = app.add_subcommand("new", "a new book from CSV: numbers, texts and ISO dates");
  newCmd->add_option("OUT", made.out, "the book to write")->required();
  newCmd->add_option("--csv", made.csv, "the CSV file (RFC 4180, UTF-8)")->required();
  newCmd->add_option("--sheet", made.sheet, "the sheet's name");
  newCmd->add_flag("--biff5", made.biff5, "a BIFF5 book instead of BIFF8");
  newCmd->add_flag("--header-bold", made.headerBold, "the first record in bold");

  FillOptions fill;
  CLI::App* fillCmd = app.add_subcommand("fill", "fills a template's variables (one book, or one per CSV record)");
  fillCmd->add_option("TEMPLATE", fill.templ, "the template book")->required();
  // Not required, because --records writes a book per record instead. The parser does not check
  // how OUT and --records are combined.
  fillCmd->add_option("OUT", fill.out, "the book to write (not with --records)");
  // A vector option would otherwise take the arguments after it as further values: in "--set A=1
  // out.xls" the book name would be swallowed. With extra arguments off, each --set takes one
  // value and is repeated for more.
  fillCmd->add_option("--set", fill.sets, "NAME=VALUE: a variable's value (the keyword may be left out)")
      ->allow_extra_args(false);
  fillCmd->add_option("--json", fill.json,
                      "a JSON object of variables; an array of values fills a variable's cells in order, an "
                      "array of objects a detail row per element");
  fillCmd->add_option("--records", fill.records, "a CSV file: one book per record, the header naming the variables");
  fillCmd->add_option("--out-dir", fill.outDir, "the directory of the books of --records");
  fillCmd->add_option("--name", fill.nameColumn, "the column naming each record's book (default: its line number)");
  // The range applies only to a value that is given, so the default 0, meaning the number of
  // cores, passes although 0 typed by the user is refused.
  fillCmd->add_option("--jobs", fill.jobs, "threads (default: the number of cores)")->check(CLI::Range(1, 1024));
  // Records the current value of fill.keyword for the help text, so the default must already be
  // set when this runs.
  fillCmd->add_option("--keyword", fill.keyword, "the keyword of the template's variables")->capture_default_str();

  CheckOptions check;
  CLI::App* checkCmd = app.add_subcommand("check", "walks every record and cell; exit status 0 only for a clean book");
  checkCmd->add_option("BOOK", check.book, "the book")->required();
  checkCmd->add_flag("--quiet", check.quiet, "nothing printed for a clean book");

  // Both help exceptions derive from ParseError, so their handlers must come before it, or a help
  // request would skip its own branch.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // A subcommand's own --help names the subcommand.
    if (e.get_exit_code() == 0) {
      // A zero exit code marks a request rather than a mistake; app.exit prints its text.
      app.exit(e);
      return kExitOk;
    }
    // Parse failures share kExitUsage instead of the parser's own, differing exit codes, which
    // keeps to the statuses listed in the footer.
    std::fprintf(stderr, "qorvex: %s\nRun 'qorvex --help' for the subcommands and exit statuses.\n", e.what());
    return kExitUsage;
  }
  try {
    // The star matters: it asks the App whether it was parsed, while the bare pointer would always
    // be true and run info every time.
    if (*infoCmd) return RunInfo(info);
    if (*dumpCmd) return RunDump(dump);
    if (*newCmd) return RunNew(made);
    if (*fillCmd) return RunFill(fill);
    if (*checkCmd) return RunCheck(check);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so it must be caught first to get this message.
    return Fail(kExitFailed, "out of memory");
  } catch (const std::exception& e) {
    return Fail(kExitFailed, e.what());
  }
  return kExitUsage;
}
