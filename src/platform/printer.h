// Printers: the settings of a named or the default printer and the papers a
// printer offers, from the system's print server.
//
// The library reaches printers only through PrinterService. The service in
// use is CUPS (libcups) over the default server of the system, or over the
// server a test names; tests may put a service of their own in its place.
// Without a reachable server every printer counts as missing: the queries
// answer false and invent nothing.
//
// Whatever a service answers is bounded before it reaches the library
// (QueryPrinter...): names are cut at 64 bytes without splitting a
// character, a paper list at kMaxPapers entries, and papers whose size is
// not 1..32767 tenths of a millimetre in both directions are dropped.
#ifndef QORVEX_PLATFORM_PRINTER_H
#define QORVEX_PLATFORM_PRINTER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QorvexR::platform {

inline constexpr std::size_t kMaxPrinterName = 64;  // bytes of UTF-8
inline constexpr std::size_t kMaxPapers = 1024;
inline constexpr std::int32_t kMaxPaperTenths = 32767;

// One paper of a printer. code is the paper code when the printer system
// has one (1 Letter, 9 A4, ...), else 0.
struct PrinterPaper {
  std::int32_t code = 0;
  std::string name;
  std::int32_t width = 0;   // tenths of a millimetre
  std::int32_t length = 0;
};

// The default job settings of a printer; 0 (or empty) where the printer
// states nothing.
struct PrinterSettings {
  std::string name;          // the printer's own name
  PrinterPaper paper;        // the default paper
  std::int32_t orientation = 0;  // 1 portrait, 2 landscape
  std::int32_t copies = 0;
  std::int32_t xDpi = 0;
  std::int32_t yDpi = 0;
  std::int32_t color = 0;    // 1 monochrome, 2 colour
  std::int32_t duplex = 0;   // 1 one-sided, 2 long edge, 3 short edge
  std::int32_t collate = 0;  // 1 collated copies, 0 not stated
};

class PrinterService {
 public:
  virtual ~PrinterService() = default;
  // The settings of printer name; false when there is no such printer (an
  // empty name names none).
  virtual bool GetSettings(std::string_view name, PrinterSettings& out) = 0;
  // The name of the default printer; false when there is none.
  virtual bool GetDefaultPrinter(std::string& name) = 0;
  // The papers of printer name in its order; false when there is no such
  // printer.
  virtual bool GetPapers(std::string_view name, std::vector<PrinterPaper>& out) = 0;
};

// A CUPS service over server (a host name, host:port or the path of a local
// socket); an empty server is the system's default one. Each query opens
// its own connection with a timeout of a few seconds. Without libcups in
// the build it is a service without printers.
std::unique_ptr<PrinterService> MakeCupsPrinterService(std::string server = {});
// True when the build has libcups.
bool CupsBuiltIn();

// Puts service in place of the one in use and returns the previous one; a
// null service restores the CUPS service of the default server. For tests.
std::unique_ptr<PrinterService> SetPrinterService(std::unique_ptr<PrinterService> service);

// The queries of the service in use, with their answers bounded.
bool QueryPrinterSettings(std::string_view name, PrinterSettings& out);
bool QueryDefaultPrinter(std::string& name);
bool QueryPrinterPapers(std::string_view name, std::vector<PrinterPaper>& out);

// text cut at max bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, std::size_t max);

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_PRINTER_H
