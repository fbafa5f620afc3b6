#include "support/template_fill.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <system_error>

#include <qorvex/qorvex.h>

#include "platform/tempfile.h"
#include "support/test_support.h"

namespace qtest {

namespace {

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The frame of the saved workbook stream: it starts with a BOF, its globals
// hold no second BOF, it ends with an EOF, and each BOUNDSHEET points at a
// BOF. Empty when it holds.
std::string StreamFault(const std::string& path) {
  const std::vector<StreamRec> recs = ReadWorkbookRecords(path);
  if (recs.empty() || recs.front().id != 0x0809) return "the saved workbook stream does not start with a BOF";
  if (recs.back().id != 0x000A) return "the saved workbook stream does not end with an EOF";
  for (std::size_t i = 1; i < recs.size() && recs[i].id != 0x000A; ++i)
    if (recs[i].id == 0x0809) return "a BOF at " + std::to_string(recs[i].pos) + " inside the saved globals";
  std::vector<std::uint32_t> bofs;
  for (const StreamRec& r : recs)
    if (r.id == 0x0809) bofs.push_back(r.pos);
  for (const StreamRec& r : recs) {
    if (r.id != 0x0085) continue;
    const std::uint32_t pos = r.body.size() < 4 ? 0 : static_cast<std::uint32_t>(r.body[0] | r.body[1] << 8 | r.body[2] << 16) |
                                                       static_cast<std::uint32_t>(r.body[3]) << 24;
    if (pos == 0 || std::find(bofs.begin(), bofs.end(), pos) == bofs.end())
      return "a BOUNDSHEET of the saved book points at " + std::to_string(pos) + ", where no BOF is";
  }
  return "";
}

// The output as our own reader sees it; empty when its stream is framed
// soundly and it holds the two cells (or does not need to, when they were
// not written).
std::string ReadBack(const std::string& path, bool written) {
  if (std::string fault = StreamFault(path); !fault.empty()) return fault;
  QorvexR::Qorvex xl;
  if (xl.ReadBook(path) != 0) return "the saved book does not open for reading (error " + std::to_string(xl.ErrorNo()) + ")";
  std::string fault;
  if (written) {
    xl.SheetNo(0);
    const std::string text = xl.Pos(0, 0).Str();
    const double number = xl.Pos(1, 0).Double();
    if (text != kFillText) fault = "A1 of the saved book reads \"" + text + "\"";
    else if (number != kFillNumber) fault = "B1 of the saved book reads " + std::to_string(number);
  }
  xl.CloseBook(false);
  return fault;
}

}  // namespace

bool IsCompoundFile(const std::vector<std::uint8_t>& bytes) {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

const char* StreamNameFor(const std::vector<std::uint8_t>& bytes) {
  // BOF (0x0809), then the version word of its body.
  const bool biff5 = bytes.size() >= 6 && bytes[0] == 0x09 && bytes[1] == 0x08 && bytes[4] == 0x00 && bytes[5] == 0x05;
  return biff5 ? "Book" : "Workbook";
}

TemplateFill RunTemplateFill(const std::vector<std::uint8_t>& bytes, const std::string& dir,
                             const std::string& wrapPath) {
  TemplateFill run;
  run.out = dir + "/out.xls";
  std::vector<std::uint8_t> wrappedBytes;
  const std::vector<std::uint8_t>* input = &bytes;
  if (!IsCompoundFile(bytes)) {
    run.wrapped = true;
    WriteCompoundFile(wrapPath, {{StreamNameFor(bytes), bytes}});
    wrappedBytes = ReadBytes(wrapPath);
    std::filesystem::remove(wrapPath);
    input = &wrappedBytes;
  }

  {
    QorvexR::Qorvex xl;
    run.open = xl.OpenBookEmbed(run.out, std::span<const std::uint8_t>(*input));
    if (run.open != 0) {
      if (const auto left = EntriesOf(dir); !left.empty())
        run.fault = "the refused open (" + std::to_string(run.open) + ") left " + Joined(left);
    } else {
      xl.SheetNo(0);
      xl.Pos(0, 0).Str(kFillText);
      xl.Pos(1, 0).Double(kFillNumber);
      run.written = xl.ErrorNo() == QorvexR::errNoError;
      xl.CloseBook(true);
      run.close = xl.ErrorNo();
      if (run.close == QorvexR::errNoError) {
        if (const auto left = EntriesOf(dir); left != std::vector<std::string>{"out.xls"})
          run.fault = "the saved book left [" + Joined(left) + "] in its folder";
        else
          run.fault = ReadBack(run.out, run.written);
      }
    }
  }
  if (run.fault.empty()) {
    // The library's temporary files (the embedded template "XLE...", an
    // in-place work copy "XLC..."); the fuzzing engine keeps its own there.
    std::vector<std::string> left = EntriesOf(QorvexR::platform::TempDirectory());
    std::erase_if(left, [](const std::string& n) { return n.rfind("XL", 0) != 0; });
    if (!left.empty()) run.fault = "temporary files left: " + Joined(left);
  }
  return run;
}

}  // namespace qtest
