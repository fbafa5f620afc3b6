// Printers: the public queries over a printer of the test's own (answers
// bounded, codes given, settings owned by the component), without a print
// server, and against a private CUPS daemon with a file printer whose page
// description lists A3, A4, B5 and Letter.
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "page/fake_printer.h"
#include "platform/printer.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

constexpr std::uint32_t kOfficeFields = 0x1 | 0x2 | 0x4 | 0x8 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x10000;

std::vector<PaperInfo> PapersOf(Qorvex& xl, const std::string& printer) {
  const std::int32_t n = xl.GetPaperCount(printer);
  if (n < 0) return {};
  std::vector<PaperInfo> papers(static_cast<std::size_t>(n));
  xl.GetPaperInfo(printer, papers);
  return papers;
}

bool SamePaper(const PaperInfo& a, const PaperInfo& b) {
  return a.Kind == b.Kind && a.PaperName == b.PaperName && a.Width == b.Width && a.Height == b.Height;
}

TEST(PrinterQueries, PapersWithTheirCodes) {
  PrinterServiceScope scope(OfficePrinters());
  Qorvex xl;  // needs no book
  const std::vector<PaperInfo> office = PapersOf(xl, "Office");
  const std::vector<PaperInfo> wantOffice = {
      {1, "Letter", 2159, 2794}, {9, "A4", 2100, 2970}, {43, "はがき", 1000, 1480}, {8, "A3", 2970, 4200}};
  ASSERT_EQ(office.size(), wantOffice.size());
  for (std::size_t i = 0; i < office.size(); ++i) EXPECT_TRUE(SamePaper(office[i], wantOffice[i])) << i;
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // Without codes of their own: a size of the table gets its code, others
  // codes from 257 on.
  const std::vector<PaperInfo> plotter = PapersOf(xl, "Plotter");
  ASSERT_EQ(plotter.size(), 2u);
  EXPECT_TRUE(SamePaper(plotter[0], {257, "Roll 600", 6000, 9000}));
  EXPECT_TRUE(SamePaper(plotter[1], {9, "a4", 2101, 2969}));
}

// The caller's span must hold the list: shorter, and nothing is written.
TEST(PrinterQueries, PaperInfoNeedsRoomForTheList) {
  PrinterServiceScope scope(OfficePrinters());
  Qorvex xl;
  const PaperInfo mark{-7, "mark", -7, -7};
  std::vector<PaperInfo> three(3, mark);
  xl.GetPaperInfo("Office", three);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  for (const PaperInfo& p : three) EXPECT_TRUE(SamePaper(p, mark));
  std::vector<PaperInfo> six(6, mark);
  xl.GetPaperInfo("Office", six);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_TRUE(SamePaper(six[3], {8, "A3", 2970, 4200}));
  EXPECT_TRUE(SamePaper(six[4], mark));
  EXPECT_TRUE(SamePaper(six[5], mark));
  // A printer that is not there.
  EXPECT_EQ(xl.GetPaperCount("Nowhere"), -1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.GetPaperInfo("Nowhere", six);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_EQ(xl.GetPaperCount(""), -1);
}

// A printer service's answers are bounded: lists, names, sizes, codes and
// settings values.
TEST(PrinterQueries, AnswersOfTheServiceAreBounded) {
  auto service = std::make_unique<FakePrinterService>();
  FakePrinter& big = service->printers["Big"];
  for (int i = 0; i < 2000; ++i) big.papers.push_back({0, std::string("P").append(std::to_string(i)), 1000 + i, 2000});
  FakePrinter& odd = service->printers["Odd"];
  std::string kana;
  for (int i = 0; i < 23; ++i) kana += "あ";  // 69 bytes
  odd.papers = {{0, kana, 1000, 1000},        {0, "no width", 0, 2970},     {0, "negative", -5, 2970},
                {0, "too long", 2100, 32768}, {0, "too wide", 40000, 2970}, {70000, "A4", 2100, 2970},
                {9, "A4 again", 2100, 2970}};
  odd.settings.name = std::string(40, 'N') + kana;
  odd.settings.paper = {0, "no size", 0, 0};
  odd.settings.orientation = 7;
  odd.settings.copies = -3;
  odd.settings.xDpi = 100000;
  odd.settings.yDpi = 300;
  odd.settings.color = 5;
  odd.settings.duplex = 3;
  PrinterServiceScope scope(std::move(service));

  Qorvex xl;
  EXPECT_EQ(xl.GetPaperCount("Big"), 1024);
  const std::vector<PaperInfo> papers = PapersOf(xl, "Odd");
  ASSERT_EQ(papers.size(), 3u);
  EXPECT_EQ(papers[0].PaperName, kana.substr(0, 63));  // 64 bytes would cut the 22nd character
  EXPECT_EQ(papers[0].Kind, 257);
  EXPECT_TRUE(SamePaper(papers[1], {9, "A4", 2100, 2970}));
  EXPECT_TRUE(SamePaper(papers[2], {258, "A4 again", 2100, 2970}));  // code 9 is taken

  const DevModeHandle h = xl.GetDevMode("Odd");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->dmDeviceName, std::string(31, 'N'));  // 31 bytes in code page 932
  EXPECT_EQ(h->dmFields, 0x1000u | 0x2000u);         // duplex and y resolution only
  EXPECT_EQ(h->dmDuplex, 3);
  EXPECT_EQ(h->dmYResolution, 300);
  EXPECT_EQ(h->dmOrientation, 0);
  EXPECT_EQ(h->dmCopies, 0);
  EXPECT_EQ(h->dmPrintQuality, 0);
  EXPECT_EQ(h->dmPaperSize, 0);
}

TEST(PrinterQueries, SettingsOfAPrinter) {
  PrinterServiceScope scope(OfficePrinters());
  Qorvex xl;
  const DevModeHandle h = xl.GetDevMode("Office");
  ASSERT_TRUE(h);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  const DevMode& d = *h;
  EXPECT_EQ(d.dmDeviceName, "Office");
  EXPECT_EQ(d.dmSpecVersion, 0x0401);
  EXPECT_EQ(d.dmSize, 156);
  EXPECT_EQ(d.dmDriverExtra, 0);
  EXPECT_EQ(d.dmFields, kOfficeFields);
  EXPECT_EQ(d.dmOrientation, 1);
  EXPECT_EQ(d.dmPaperSize, 9);
  EXPECT_EQ(d.dmPaperLength, 2970);
  EXPECT_EQ(d.dmPaperWidth, 2100);
  EXPECT_EQ(d.dmCopies, 2);
  EXPECT_EQ(d.dmPrintQuality, 600);
  EXPECT_EQ(d.dmYResolution, 300);
  EXPECT_EQ(d.dmColor, 2);
  EXPECT_EQ(d.dmDuplex, 2);
  EXPECT_EQ(d.dmCollate, 0);
  EXPECT_EQ(d.dmFormName, "A4");

  EXPECT_FALSE(xl.GetDevMode("Nowhere"));
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_FALSE(xl.GetDevMode(""));
}

// The component owns the settings it hands out: a handle is released once,
// by the component that made it, and only while it is the latest.
TEST(PrinterQueries, SettingsHaveOneOwner) {
  PrinterServiceScope scope(OfficePrinters());
  Qorvex a, b;
  const DevModeHandle first = a.GetDevMode("Office");
  const DevModeHandle second = a.GetDevMode("Plotter");  // frees the first
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  a.ReleaseDevMode(first);
  EXPECT_EQ(a.ErrorNo(), errParam);
  EXPECT_EQ(second->dmDeviceName, "Plotter");
  const DevModeHandle other = b.GetDevMode("Office");
  a.ReleaseDevMode(other);
  EXPECT_EQ(a.ErrorNo(), errParam);
  EXPECT_EQ(other->dmDeviceName, "Office");
  a.ReleaseDevMode(second);
  EXPECT_EQ(a.ErrorNo(), errNoError);
  a.ReleaseDevMode(second);
  EXPECT_EQ(a.ErrorNo(), errParam);
  a.ReleaseDevMode(DevModeHandle{});
  EXPECT_EQ(a.ErrorNo(), errParam);
  // other is never released: b frees it (the leak check of the sanitizer
  // build watches).
}

// No print server: every printer is missing, and nothing is written.
TEST(PrinterQueries, WithoutAPrintServer) {
  PrinterServiceScope scope(platform::MakeCupsPrinterService("/nonexistent/qorvex-cups.sock"));
  Qorvex xl;
  EXPECT_EQ(xl.GetPaperCount("Office"), -1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_FALSE(xl.GetDevMode("Office"));
  EXPECT_EQ(xl.ErrorNo(), errParam);
  std::vector<PaperInfo> papers(4);
  xl.GetPaperInfo("Office", papers);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_TRUE(papers[0].PaperName.empty());

  qtest::ScratchDir dir;
  ASSERT_EQ(xl.CreateBook(dir.File("none.xls"), 1, 2003), 0);
  xl.SetPaperSize(297, 210, "A4", "Office");
  EXPECT_EQ(xl.ErrorNo(), errParam);
  xl.CloseBook(true);
  for (const auto& r : qtest::ReadWorkbookRecords(dir.File("none.xls"))) EXPECT_NE(r.id, 0x004D);
}

// ---- A private CUPS daemon -----------------------------------------------

std::string FindProgram(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
    const std::string p = std::string(dir) + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// Runs argv with its output into log; its exit status, or -1.
int Run(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// cupsd in the foreground with a configuration of its own in a scratch
// directory, listening only on a local socket there; stopped and removed
// with the object.
class CupsDaemon {
 public:
  // Empty, or why the daemon cannot be tried here.
  std::string Missing() const {
    if (!platform::CupsBuiltIn()) return "the library is built without libcups (apt-get install libcups2-dev)";
    if (cupsd_.empty()) return "cupsd is not installed (apt-get install cups-daemon)";
    if (lpadmin_.empty()) return "lpadmin is not installed (apt-get install cups-client)";
    return {};
  }
  // Starts the daemon and adds printer name with the page description ppd;
  // false with the reason in why.
  bool Start(const std::string& name, const std::string& ppd, std::string& why) {
    char tmpl[] = "/tmp/qvcups.XXXXXX";  // short: a socket path has room for about 100 bytes
    if (::mkdtemp(tmpl) == nullptr) return (why = "no scratch directory"), false;
    dir_ = tmpl;
    for (const char* sub : {"/spool", "/spool/temp", "/log", "/cache", "/state", "/ppd"})
      std::filesystem::create_directory(dir_ + sub);
    socket_ = dir_ + "/sock";
    log_ = dir_ + "/log/daemon.txt";
    std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_ << "\n"
                                        << "LogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                                        << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                        << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
    std::ofstream(dir_ + "/cups-files.conf")
        << "FileDevice Yes\nPrintcap /dev/null\nServerRoot " << dir_ << "\nStateDir " << dir_ << "/state\n"
        << "CacheDir " << dir_ << "/cache\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_ << "/spool/temp\n"
        << "AccessLog " << dir_ << "/log/access_log\nErrorLog " << dir_ << "/log/error_log\n"
        << "PageLog " << dir_ << "/log/page_log\n";
    pid_ = ::fork();
    if (pid_ < 0) return (why = "fork failed"), false;
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      const std::string c = dir_ + "/cupsd.conf", s = dir_ + "/cups-files.conf";
      ::execl(cupsd_.c_str(), cupsd_.c_str(), "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once the printer can be added (the socket comes first).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      struct stat st {};
      if (::stat(socket_.c_str(), &st) == 0 &&
          Run({lpadmin_, "-h", socket_, "-p", name, "-E", "-v", "file:/dev/null", "-P", ppd}, log_) == 0)
        break;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return (why = "cupsd ended: " + LogText()), false;
      }
      if (std::chrono::steady_clock::now() > until) return (why = "cupsd did not take the printer: " + LogText()), false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (Run({lpadmin_, "-h", socket_, "-d", name}, log_) != 0) return (why = "no default printer: " + LogText()), false;
    return true;
  }
  const std::string& socket() const { return socket_; }

  ~CupsDaemon() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > until) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (!dir_.empty() && std::getenv("QORVEX_KEEP_SCRATCH") == nullptr) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

 private:
  std::string LogText() const {
    std::ifstream in(log_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream err(dir_ + "/log/error_log");
    text += std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    return text.substr(0, 2000);
  }

  std::string cupsd_ = FindProgram("cupsd");
  std::string lpadmin_ = FindProgram("lpadmin");
  std::string dir_, socket_, log_;
  pid_t pid_ = -1;
};

// What the page description says: A3 842 x 1191, A4 595 x 842, B5 (JIS)
// 516 x 729 and Letter 612 x 792 points, A4 the default; tenths of a
// millimetre are points x 254 / 72.
TEST(PrinterCups, FilePrinterOfAPrivateDaemon) {
  CupsDaemon cups;
  if (const std::string missing = cups.Missing(); !missing.empty()) GTEST_SKIP() << missing;
  std::string why;
  ASSERT_TRUE(cups.Start("QvFile", qtest::DataPath("printer_a3_a4_b5_letter.ppd"), why)) << why;
  PrinterServiceScope scope(platform::MakeCupsPrinterService(cups.socket()));

  Qorvex xl;
  ASSERT_EQ(xl.GetPaperCount("QvFile"), 4);
  std::vector<PaperInfo> papers = PapersOf(xl, "QvFile");
  std::sort(papers.begin(), papers.end(), [](const PaperInfo& a, const PaperInfo& b) { return a.Kind < b.Kind; });
  const std::vector<PaperInfo> want = {
      {1, "Letter", 2159, 2794}, {8, "A3", 2970, 4202}, {9, "A4", 2099, 2970}, {13, "B5", 1820, 2572}};
  ASSERT_EQ(papers.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(SamePaper(papers[i], want[i])) << papers[i].Kind << " " << papers[i].PaperName << " "
                                                << papers[i].Width << " x " << papers[i].Height;
  EXPECT_EQ(xl.GetPaperCount("NoSuchQueue"), -1);

  const DevModeHandle h = xl.GetDevMode("QvFile");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->dmDeviceName, "QvFile");
  EXPECT_EQ(h->dmPaperSize, 9);
  EXPECT_EQ(h->dmPaperWidth, 2099);
  EXPECT_EQ(h->dmPaperLength, 2970);
  EXPECT_EQ(h->dmFormName, "A4");
  EXPECT_EQ(h->dmPrintQuality, 600);  // DefaultResolution
  EXPECT_EQ(h->dmYResolution, 600);
  EXPECT_EQ(h->dmColor, 1);           // ColorDevice False
  EXPECT_EQ(h->dmCopies, 1);
  EXPECT_EQ(h->dmFields & 0x1000Fu, 0x1000Eu);  // no orientation stated; paper, length, width, form name
  xl.ReleaseDevMode(h);

  // The paper of a user size found in the printer's list, and the default
  // printer taken when none is named.
  qtest::ScratchDir dir;
  ASSERT_EQ(xl.CreateBook(dir.File("cups.xls"), 1, 2003), 0);
  xl.SetPaperSize(257, 182, "b5", "");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ReadBook(dir.File("cups.xls")), 0);
  std::int32_t length = 0, width = 0;
  std::string name;
  xl.GetPaperSize(length, width, name);
  EXPECT_EQ(length, 2570);
  EXPECT_EQ(width, 1820);
  EXPECT_EQ(name, "b5");
  xl.CloseBook(false);
  bool sawPls = false;
  for (const auto& r : qtest::ReadWorkbookRecords(dir.File("cups.xls"))) {
    if (r.id == 0x004D) {
      sawPls = true;
      ASSERT_GE(r.body.size(), 86u);
      EXPECT_EQ(r.body[2], 'Q');                          // device name QvFile in UTF-16
      EXPECT_EQ(r.body[80] | (r.body[81] << 8), 13);      // dmPaperSize
    }
    if (r.id == 0x00A1) {
      EXPECT_EQ(r.body[0] | (r.body[1] << 8), 13);
    }
  }
  EXPECT_TRUE(sawPls);
}

}  // namespace
}  // namespace QorvexR
