// A printer service of the test's own, put in place of the system's for the
// life of a FakePrinters object.
#ifndef QORVEX_TESTS_PAGE_FAKE_PRINTER_H
#define QORVEX_TESTS_PAGE_FAKE_PRINTER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace QorvexR {

struct FakePrinter {
  platform::PrinterSettings settings;
  std::vector<platform::PrinterPaper> papers;
};

class FakePrinterService final : public platform::PrinterService {
 public:
  std::map<std::string, FakePrinter> printers;
  std::string defaultPrinter;

  bool GetSettings(std::string_view name, platform::PrinterSettings& out) override {
    auto it = printers.find(std::string(name));
    if (it == printers.end()) return false;
    out = it->second.settings;
    return true;
  }
  bool GetDefaultPrinter(std::string& name) override {
    if (defaultPrinter.empty()) return false;
    name = defaultPrinter;
    return true;
  }
  bool GetPapers(std::string_view name, std::vector<platform::PrinterPaper>& out) override {
    auto it = printers.find(std::string(name));
    if (it == printers.end()) return false;
    out = it->second.papers;
    return true;
  }
};

// Installs a service for the life of the object and restores the one before.
class PrinterServiceScope {
 public:
  explicit PrinterServiceScope(std::unique_ptr<platform::PrinterService> service)
      : old_(platform::SetPrinterService(std::move(service))) {}
  ~PrinterServiceScope() { platform::SetPrinterService(std::move(old_)); }
  PrinterServiceScope(const PrinterServiceScope&) = delete;
  PrinterServiceScope& operator=(const PrinterServiceScope&) = delete;

 private:
  std::unique_ptr<platform::PrinterService> old_;
};

// A service holding the office printer "Office" (default; papers Letter, A4
// of code 9, "はがき" without a code, A3) and the plotter "Plotter".
inline std::unique_ptr<FakePrinterService> OfficePrinters() {
  auto s = std::make_unique<FakePrinterService>();
  FakePrinter office;
  office.settings.name = "Office";
  office.settings.paper = {9, "A4", 2100, 2970};
  office.settings.orientation = 1;
  office.settings.copies = 2;
  office.settings.xDpi = 600;
  office.settings.yDpi = 300;
  office.settings.color = 2;
  office.settings.duplex = 2;
  office.papers = {{1, "Letter", 2159, 2794}, {9, "A4", 2100, 2970}, {0, "はがき", 1000, 1480}, {8, "A3", 2970, 4200}};
  s->printers["Office"] = office;
  FakePrinter plotter;
  plotter.settings.name = "Plotter";
  plotter.papers = {{0, "Roll 600", 6000, 9000}, {0, "a4", 2101, 2969}};
  s->printers["Plotter"] = plotter;
  s->defaultPrinter = "Office";
  return s;
}

}  // namespace QorvexR

#endif  // QORVEX_TESTS_PAGE_FAKE_PRINTER_H
