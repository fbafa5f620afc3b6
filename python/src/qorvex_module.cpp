// The Python module: the Qorvex class and its value types, bound through
// pybind11 on the public header alone.
//
// Rules every bound member follows:
// - Output parameters become return values: one output is returned as it
//   is, several as a tuple in the order of the parameters; a member with a
//   result of its own returns (result, outputs...).
// - A member that leaves an error number raises QorvexError(number,
//   message). The class keeps its error number until a member sets another,
//   so a number still pending from an earlier call is cleared first: the
//   exception always belongs to the call that raised it. ErrorNo() and
//   ErrorMessage() read the number as the last call left it and clear
//   nothing.
// - Results that mean "nothing there" and that callers poll do not raise
//   (the number stays readable through ErrorNo()): VarCheck gives False,
//   GetVBreak / GetHBreak of no breaks give their list, GetShapeData of a
//   position without a shape gives its zero fields, WriteObjectData without
//   a drawable object gives None, GetCurrentPos of a variable gives its
//   position. The work-file transfers set no error number: their results
//   (bytes moved, False) say whether they worked.
// - Each component is used by one thread at a time: calls on one object are
//   serialised by a lock of its own, and the long calls (opening, reading
//   and closing books) run without the GIL so that other threads go on.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <datetime.h>

#include <qorvex/qorvex.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace QorvexR;

namespace {

// ---- Errors -------------------------------------------------------------------

py::object& ErrorClass() {
  // The class object is looked up when the first error is raised, not when this module loads, so
  // the qorvex package can finish importing before its QorvexError is needed. The object is
  // allocated and never freed, because a static destructor would drop a Python reference after the
  // interpreter has shut down. If the import throws, cls is still null and the next error tries
  // again.
  static py::object* cls = nullptr;
  if (cls == nullptr) cls = new py::object(py::module_::import("qorvex").attr("QorvexError"));
  return *cls;
}

// Builds the exception instance first, by calling the class with (number, message), and sets that
// instance as the pending Python error; error_already_set then carries it through the C++ frames
// to pybind11 or to Direct. The GIL must be held, so a caller that released it has to leave that
// scope before raising.
[[noreturn]] void Raise(std::int32_t number, const std::string& message) {
  py::object error = ErrorClass()(number, message);
  PyErr_SetObject(ErrorClass().ptr(), error.ptr());
  throw py::error_already_set();
}

// Replaces a pending error number by errNoError.
void ClearError(Qorvex& q) { q.ClearError(); }

// A component as Python holds it: the class, the lock that serialises calls
// and the thread inside a call (to refuse a call from a callback of that
// call, which would wait for itself).
struct Component {
  // Reached through a Call wherever this module uses it, which is what keeps two threads from
  // being inside one object at the same time.
  Qorvex q;
  // Not a recursive mutex: a second lock by the thread that already holds it would never return.
  // The member inside exists to catch that case before the lock is tried.
  std::mutex lock;
  // The id of the thread now inside a call. A default-constructed id stands for no thread and
  // compares unequal to the id of any running thread, so an idle component lets every thread in.
  std::atomic<std::thread::id> inside{};
};

// One member call: holds the component's lock (waiting for it without the
// GIL) and starts with no error number pending.
// ErrorNo and ErrorMessage take the lock without clearing. The lock is never
// waited for with the GIL held: its holder may need the GIL to finish.
class Call {
 public:
  // The lock is handed over deferred, so the constructor can check for a nested call and try the
  // lock without waiting before it gives up the GIL. With clear false the pending error number is
  // left as it is, which ErrorNo() and ErrorMessage() need in order to report it.
  explicit Call(Component& c, bool clear = true) : c_(c), held_(c.lock, std::defer_lock) {
    // Read without the lock, which is enough here: this thread's own id can stand in the atomic
    // only if this thread put it there in a call that is still running. Whatever another thread
    // stores meanwhile is a different id, so relaxed order does no harm. The throw leaves the
    // outer call's lock and its id untouched.
    if (c.inside.load(std::memory_order_relaxed) == std::this_thread::get_id())
      throw std::runtime_error("a member of a component was called from inside one of its own calls");
    // The uncontended case takes the lock at once and keeps the GIL. Giving the GIL up and taking
    // it back on every call would be felt in a loop over cells.
    if (!held_.try_lock()) {
      // Another thread is inside. Its call may have to take the GIL again before it can finish, as
      // in Free, so waiting here with the GIL held would stop both threads for good. When the
      // scope ends the GIL is taken back while the component's lock is held; that cannot deadlock,
      // because no thread waits for the lock with the GIL.
      py::gil_scoped_release nogil;
      held_.lock();
    }
    // Stored after the lock is held, so the id belongs to the holder and not to a thread that is
    // still waiting.
    c.inside.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // The class keeps its number until a member sets another. Without this step a successful call
    // after a failed one would still find the old number in Check and raise for it.
    if (clear && c_.q.ErrorNo() != errNoError) ClearError(c_.q);
  }
  // The id is reset in the destructor's body, and held_ unlocks afterwards when the members are
  // destroyed. In the other order the next thread could enter and store its id, only to have it
  // wiped here.
  ~Call() { c_.inside.store(std::thread::id(), std::memory_order_relaxed); }
  // Two Calls sharing one lock would reset the thread id twice, so a call is tied to the scope
  // that made it.
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  Qorvex& q() { return c_.q; }
  // Raises for the error number the call left, unless it is soft.
  void Check(xlErrorNo soft = errNoError) {
    // Has to run while this Call still holds the lock, since another thread's call would otherwise
    // replace the number and the message. A number equal to soft is passed over but not cleared,
    // so Python can still read it through ErrorNo().
    const xlErrorNo n = c_.q.ErrorNo();
    // With the default soft of errNoError both tests are the same and any error number raises.
    if (n != errNoError && n != soft) Raise(n, c_.q.ErrorMessage());
  }

 private:
  Component& c_;
  // Declared last, so it is the first member destroyed and unlocks right after the destructor's
  // body has reset the thread id.
  std::unique_lock<std::mutex> held_;
};

// Runs body(q) and raises for its error number; the result of body is
// returned. Free runs it without the GIL (body must not touch Python).
template <class Body>
auto Run(Component& c, Body&& body, xlErrorNo soft = errNoError) {
  // Lives to the end of the function, so the body, the check and the making of the exception all
  // happen under one hold of the lock. The GIL stays held as well, which a body needs when it may
  // call back into Python.
  Call call(c);
  // decltype does not evaluate its operand, so the body is called once, in the branch chosen. The
  // split is needed because a void result cannot be stored while Check runs.
  if constexpr (std::is_void_v<decltype(body(call.q()))>) {
    body(call.q());
    call.Check(soft);
  } else {
    // The result is kept before the check so that a soft error number still returns it; for any
    // other number Check throws and the result is dropped.
    auto result = body(call.q());
    call.Check(soft);
    return result;
  }
}

// The same sequence as Run, with the GIL released around the body alone. Everything the body uses
// must therefore be C++ data that was converted beforehand. An exception thrown by the body takes
// the GIL back as the scope unwinds, before pybind11 turns it into a Python error.
template <class Body>
auto Free(Component& c, Body&& body) {
  Call call(c);
  if constexpr (std::is_void_v<decltype(body(call.q()))>) {
    {
      // Closed before Check, because Check may import a module and create Python objects, which
      // needs the GIL.
      py::gil_scoped_release nogil;
      body(call.q());
    }
    call.Check();
  } else {
    // The value is made inside the scope without the GIL but has to outlive it. An optional gives
    // it a place without asking its type for a default constructor.
    std::optional<decltype(body(call.q()))> result;
    {
      py::gil_scoped_release nogil;
      result.emplace(body(call.q()));
    }
    call.Check();
    // Reached only when Check did not throw, and the body had then returned and filled the
    // optional. Moving out avoids copying a large result.
    return std::move(*result);
  }
}

// ---- Conversions --------------------------------------------------------------

// The bytes of a bytes-like object or of a sequence of integers 0..255,
// copied (a bytearray may change while the GIL is released).
std::vector<std::uint8_t> BytesOf(const py::handle& data) {
  if (PyObject_CheckBuffer(data.ptr())) {
    py::buffer_info info = py::reinterpret_borrow<py::buffer>(data).request();
    const auto* p = static_cast<const std::uint8_t*>(info.ptr);
    return std::vector<std::uint8_t>(p, p + info.size * info.itemsize);
  }
  // Objects without the buffer protocol, such as a list. Each item has to convert to an unsigned
  // byte: [0, 255] gives two bytes, while [256] or a str fails the cast and becomes a TypeError
  // here instead of pybind11's less telling cast error.
  try {
    return data.cast<std::vector<std::uint8_t>>();
  } catch (const py::cast_error&) {
    throw py::type_error("bytes, bytearray, memoryview or a list of byte values expected");
  }
}

// What a binary file object holds from its position to its end.
std::string StreamBytes(const py::handle& file) {
  // read() is called without a size, so the file gives all that follows its present position and
  // is left at its end. A file opened in text mode returns a str, which BytesOf refuses with a
  // TypeError.
  const std::vector<std::uint8_t> bytes = BytesOf(file.attr("read")());
  return std::string(bytes.begin(), bytes.end());
}

// The caller must have checked the value with IsDate or an equal test: the PyDateTime macros read
// the object's memory as a date without looking at its type. The time zone of an aware datetime is
// not looked at; its fields are taken as they stand.
DateTime DateTimeOf(const py::handle& value) {
  PyObject* o = value.ptr();
  DateTime d;
  d.year = PyDateTime_GET_YEAR(o);
  d.month = PyDateTime_GET_MONTH(o);
  d.day = PyDateTime_GET_DAY(o);
  // A datetime is also a date, so the first three fields hold for both kinds. A plain date has no
  // time fields to read, and d keeps the time it was constructed with.
  if (PyDateTime_Check(o)) {
    d.hour = PyDateTime_DATE_GET_HOUR(o);
    d.minute = PyDateTime_DATE_GET_MINUTE(o);
    d.second = PyDateTime_DATE_GET_SECOND(o);
    // Python counts microseconds and the class milliseconds. The integer division cuts the rest
    // off: 123999 microseconds become 123 milliseconds, not 124.
    d.millisecond = PyDateTime_DATE_GET_MICROSECOND(o) / 1000;
  }
  return d;
}

// The opposite of DateTimeOf: a naive datetime with the same fields, milliseconds turned into
// microseconds (123 becomes 123000).
py::object DateTimeToPython(const DateTime& d) {
  PyObject* o = PyDateTime_FromDateAndTime(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond * 1000);
  // Python checks the fields, so a year outside 1 to 9999 or a day the month does not have arrives
  // here as null with a ValueError set, and that error is passed on. The success case returns a
  // new reference, which is why it is stolen and not borrowed below.
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(o);
}

// True for datetime.datetime as well, which is a subclass of datetime.date. The check goes through
// the datetime C API, so it depends on the import at the start of the module's initialisation.
bool IsDate(const py::handle& value) { return PyDate_Check(value.ptr()) != 0; }

// A Python value as the class writes it: None nothing, bool its text
// ("TRUE"/"FALSE"), an int within 32 bits as an integer and a wider one as
// a double, a float as a double, a str as a text, a date, datetime or
// DateTime as its serial day number.
Variant VariantOf(const py::handle& value) {
  if (value.is_none()) return std::monostate{};
  // Has to come before the test for int: bool is a subclass of int in Python, and True would
  // otherwise be written as the number 1.
  if (py::isinstance<py::bool_>(value)) return std::string(value.cast<bool>() ? "TRUE" : "FALSE");
  if (py::isinstance<py::int_>(value)) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // The integer form holds 32 bits. 2147483647 stays an integer, while 2147483648 fails the test
    // and goes on as the double 2147483648.0. An int too wide even for long long sets overflow and
    // takes the same way.
    if (overflow == 0 && v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(v);
    const double d = PyLong_AsDouble(value.ptr());  // OverflowError past the doubles
    // PyLong_AsDouble reports failure by returning -1.0 with an error set, so the return value
    // alone proves nothing. An int beyond the range of a double ends here with Python's
    // OverflowError.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
  }
  if (py::isinstance<py::float_>(value)) return value.cast<double>();
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // Both date forms end as a plain double, so a cell written from a date reads back as a number,
  // and DateTime.FromSerial has to be asked for the date.
  if (IsDate(value)) return DateTimeOf(value).ToSerial();
  if (py::isinstance<DateTime>(value)) return value.cast<const DateTime&>().ToSerial();
  throw py::type_error("a cell value is None, bool, int, float, str, datetime.date, datetime.datetime or DateTime");
}

// Chooses by position in the variant: 1 is the 32-bit integer, 2 the double, 3 the text. If the
// alternatives of Variant are ever reordered these cases have to follow, or std::get throws for a
// type that is not held. The empty alternative falls to default and becomes None.
py::object VariantToPython(const Variant& v) {
  switch (v.index()) {
    case 1: return py::int_(std::get<std::int32_t>(v));
    case 2: return py::float_(std::get<double>(v));
    case 3: return py::str(std::get<std::string>(v));
    default: return py::none();
  }
}

// An aware datetime in UTC for a system time, and back (a naive datetime
// counts as UTC).
py::object SysTimeToPython(std::chrono::sys_time<std::chrono::milliseconds> t) {
  py::module_ dt = py::module_::import("datetime");
  py::object utc = dt.attr("timezone").attr("utc");
  // An aware epoch makes the sum aware too. The eight positional values are year, month, day,
  // hour, minute, second, microsecond and time zone.
  py::object epoch = dt.attr("datetime")(1970, 1, 1, 0, 0, 0, 0, utc);
  // Adding a timedelta keeps the arithmetic in whole units with no rounding through a float: 1500
  // milliseconds give 1970-01-01 00:00:01.500000 UTC. Times before 1970 have a negative count and
  // work the same way.
  return epoch + dt.attr("timedelta")(py::arg("milliseconds") = t.time_since_epoch().count());
}

std::chrono::sys_time<std::chrono::milliseconds> SysTimeOf(const py::object& value) {
  py::module_ dt = py::module_::import("datetime");
  py::object utc = dt.attr("timezone").attr("utc");
  py::object t = value;
  // A plain date is refused too, since it has no tzinfo attribute and no time of day to convert.
  if (!IsDate(t) || !PyDateTime_Check(t.ptr())) throw py::type_error("FromSysTime takes a datetime.datetime");
  // replace returns a new datetime, so the caller's object keeps its missing time zone. The step
  // is needed because Python refuses to subtract an aware epoch from a naive datetime.
  if (t.attr("tzinfo").is_none()) t = t.attr("replace")(py::arg("tzinfo") = utc);
  py::object epoch = dt.attr("datetime")(1970, 1, 1, 0, 0, 0, 0, utc);
  // Subtracting two aware datetimes allows for their offsets, so 09:00 at +09:00 counts as
  // midnight UTC. Floor division by one millisecond gives a whole count and rounds towards the
  // past: 1999 microseconds give 1, and 500 microseconds before 1970 give -1, not 0.
  py::object ms = (t - epoch).attr("__floordiv__")(dt.attr("timedelta")(py::arg("milliseconds") = 1));
  return std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms.cast<long long>()));
}

// Room for a list the caller sizes by a count: at most 65536 entries (more
// than any sheet holds breaks, runs or shapes). A larger count gets the
// room of 65536 and is refused by the member as longer than its array.
std::size_t Room(std::int32_t count) {
  // A negative count gives no room, because casting it straight to size_t would ask for an
  // enormous vector. So -5 gives 0, 3 gives 3 and 100000 gives 65536. Callers pass the original
  // count to the member next to the vector, and the member can compare the two.
  constexpr std::int32_t kMaxListed = 65536;
  return static_cast<std::size_t>(std::clamp(count, 0, kMaxListed));
}

// ---- Value types --------------------------------------------------------------

#define QV_FIELD(cls, T, name) cls.def_readwrite(#name, &T::name)

// These small types are parameters, results and default values of what is bound later, so they are
// registered first. Equality compares field by field, and the text form names each field so that
// it can be pasted back as a constructor call.
void BindGeometry(py::module_& m) {
  py::class_<Size>(m, "Size", "A width and a height (GetCellPos, MaxData: width = column, height = row).")
      .def(py::init([](std::int32_t w, std::int32_t h) { return Size{w, h}; }), py::arg("width") = 0,
           py::arg("height") = 0)
      .def_readwrite("width", &Size::width)
      .def_readwrite("height", &Size::height)
      .def("__eq__", [](const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; })
      .def("__repr__", [](const Size& s) {
        return "Size(width=" + std::to_string(s.width) + ", height=" + std::to_string(s.height) + ")";
      });
  py::class_<Point>(m, "Point", "A point (x, y).")
      .def(py::init([](std::int32_t x, std::int32_t y) { return Point{x, y}; }), py::arg("x") = 0, py::arg("y") = 0)
      .def_readwrite("x", &Point::x)
      .def_readwrite("y", &Point::y)
      .def("__eq__", [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; })
      .def("__repr__", [](const Point& p) {
        return "Point(x=" + std::to_string(p.x) + ", y=" + std::to_string(p.y) + ")";
      });
  py::class_<Rect>(m, "Rect", "A rectangle (x, y, width, height); members say where they mean edges.")
      .def(py::init([](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) { return Rect{x, y, w, h}; }),
           py::arg("x") = 0, py::arg("y") = 0, py::arg("width") = 0, py::arg("height") = 0)
      .def_readwrite("x", &Rect::x)
      .def_readwrite("y", &Rect::y)
      .def_readwrite("width", &Rect::width)
      .def_readwrite("height", &Rect::height)
      .def("__eq__",
           [](const Rect& a, const Rect& b) {
             return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
           })
      .def("__repr__", [](const Rect& r) {
        return "Rect(x=" + std::to_string(r.x) + ", y=" + std::to_string(r.y) + ", width=" + std::to_string(r.width) +
               ", height=" + std::to_string(r.height) + ")";
      });
  // The value is kept as one unsigned 32-bit number. The text form pads to eight hexadecimal
  // digits, so Color(255) shows as Color(0x000000FF) and leading zeros stay visible.
  py::class_<Color>(m, "Color", "A colour as 32-bit ARGB; 0 is the empty colour. An int converts.")
      .def(py::init([](std::uint32_t argb) { return Color{argb}; }), py::arg("argb") = 0)
      .def_readwrite("argb", &Color::argb)
      .def("__eq__", [](const Color& a, const Color& b) { return a == b; })
      .def("__int__", [](const Color& c) { return c.argb; })
      .def("__repr__", [](const Color& c) {
        char text[32];
        std::snprintf(text, sizeof text, "Color(0x%08X)", c.argb);
        return std::string(text);
      });
  // Lets a plain int stand wherever a bound member takes a Color, for instance as clrFore of
  // WriteCanvasLineTo. The constructor's own range still applies, so -1 or a value of 33 bits is
  // refused with a TypeError. pybind11 looks the target type up at this point, so Color must
  // already be registered.
  py::implicitly_convertible<py::int_, Color>();
  py::class_<DeviceContext>(m, "DeviceContext", "The resolution screen fonts are made and text is measured for.")
      .def(py::init([](std::int32_t x, std::int32_t y) { return DeviceContext{x, y}; }), py::arg("dpiX") = 96,
           py::arg("dpiY") = 96)
      .def_readwrite("dpiX", &DeviceContext::dpiX)
      .def_readwrite("dpiY", &DeviceContext::dpiY);
  py::class_<WindowHandle>(m, "WindowHandle", "A window of the platform; there are none on a server.")
      .def(py::init([](std::uintptr_t v) { return WindowHandle{v}; }), py::arg("value") = 0)
      .def_readwrite("value", &WindowHandle::value);
}

void BindCellAttr(py::module_& m) {
  py::class_<CellAttr> a(m, "CellAttr", "The attributes of a cell format; -1 is not set (999 for alcO97).");
  a.def(py::init<>());
  // QV_FIELD uses one token both for the C++ member and for the Python attribute. Renaming a
  // member in the header therefore changes the Python interface, and a new member stays invisible
  // to Python until it gets an entry here.
  QV_FIELD(a, CellAttr, FntNo); QV_FIELD(a, CellAttr, FmtNo); QV_FIELD(a, CellAttr, alcH);
  QV_FIELD(a, CellAttr, alcK); QV_FIELD(a, CellAttr, alcV); QV_FIELD(a, CellAttr, alcO);
  QV_FIELD(a, CellAttr, sTop); QV_FIELD(a, CellAttr, sBtm); QV_FIELD(a, CellAttr, sLft);
  QV_FIELD(a, CellAttr, sRit); QV_FIELD(a, CellAttr, pTop); QV_FIELD(a, CellAttr, pBtm);
  QV_FIELD(a, CellAttr, pLft); QV_FIELD(a, CellAttr, pRit); QV_FIELD(a, CellAttr, fPat);
  QV_FIELD(a, CellAttr, fPatFG); QV_FIELD(a, CellAttr, fPatBG); QV_FIELD(a, CellAttr, fSFit);
  QV_FIELD(a, CellAttr, fMCell); QV_FIELD(a, CellAttr, sgDiag); QV_FIELD(a, CellAttr, sDiag);
  QV_FIELD(a, CellAttr, pDiag); QV_FIELD(a, CellAttr, sIdnt); QV_FIELD(a, CellAttr, alcO97);
  QV_FIELD(a, CellAttr, Locked); QV_FIELD(a, CellAttr, Hidden);
}

void BindFonts(py::module_& m) {
  py::class_<FontDescription> d(m, "FontDescription", "The description of a screen font.");
  d.def(py::init<>());
  QV_FIELD(d, FontDescription, height); QV_FIELD(d, FontDescription, width);
  QV_FIELD(d, FontDescription, escapement); QV_FIELD(d, FontDescription, orientation);
  QV_FIELD(d, FontDescription, weight); QV_FIELD(d, FontDescription, italic);
  QV_FIELD(d, FontDescription, underline); QV_FIELD(d, FontDescription, strikeOut);
  QV_FIELD(d, FontDescription, charSet); QV_FIELD(d, FontDescription, faceName);
  py::class_<FontHandle>(m, "FontHandle", "A screen font made by GetFont; an empty handle holds none.")
      .def(py::init<>())
      .def("__bool__", [](const FontHandle& h) { return static_cast<bool>(h); })
      .def("description", [](const FontHandle& h) {
        // An empty handle has no description to return, so the question is answered with a
        // ValueError before the handle is used.
        if (!h) throw py::value_error("the handle holds no font");
        // The lambda returns by value, so Python receives a copy of the description. It stays
        // usable after DeleteFont has emptied the handle, and changing it does not change the
        // font.
        return h.description();
      });
  py::class_<TextInfo> t(m, "TextInfo", "One run of a rendered header or footer section.");
  t.def(py::init<>());
  QV_FIELD(t, TextInfo, nType); QV_FIELD(t, TextInfo, strFontName); QV_FIELD(t, TextInfo, dblFontPoint);
  QV_FIELD(t, TextInfo, nFontColor); QV_FIELD(t, TextInfo, nFontStyle); QV_FIELD(t, TextInfo, clrText);
  QV_FIELD(t, TextInfo, nFontULine); QV_FIELD(t, TextInfo, strText);
}

void BindPrinting(py::module_& m) {
  py::class_<PaperInfo> p(m, "PaperInfo", "A paper of a printer: code, name, size in tenths of a millimetre.");
  p.def(py::init<>());
  QV_FIELD(p, PaperInfo, Kind); QV_FIELD(p, PaperInfo, PaperName); QV_FIELD(p, PaperInfo, Width);
  QV_FIELD(p, PaperInfo, Height);
  py::class_<DevMode> d(m, "DevMode", "A printer's settings in the fields of the DEVMODE structure.");
  d.def(py::init<>());
  QV_FIELD(d, DevMode, dmDeviceName); QV_FIELD(d, DevMode, dmSpecVersion); QV_FIELD(d, DevMode, dmDriverVersion);
  QV_FIELD(d, DevMode, dmSize); QV_FIELD(d, DevMode, dmDriverExtra); QV_FIELD(d, DevMode, dmFields);
  QV_FIELD(d, DevMode, dmOrientation); QV_FIELD(d, DevMode, dmPaperSize); QV_FIELD(d, DevMode, dmPaperLength);
  QV_FIELD(d, DevMode, dmPaperWidth); QV_FIELD(d, DevMode, dmScale); QV_FIELD(d, DevMode, dmCopies);
  QV_FIELD(d, DevMode, dmDefaultSource); QV_FIELD(d, DevMode, dmPrintQuality); QV_FIELD(d, DevMode, dmColor);
  QV_FIELD(d, DevMode, dmDuplex); QV_FIELD(d, DevMode, dmYResolution); QV_FIELD(d, DevMode, dmTTOption);
  QV_FIELD(d, DevMode, dmCollate); QV_FIELD(d, DevMode, dmFormName); QV_FIELD(d, DevMode, dmLogPixels);
}

// The settings GetDevMode fetched, copied when they were fetched: the
// handle's own settings go when they are released, the copy stays.
struct PyDevModeHandle {
  // The handle that ReleaseDevMode is given. Its truth value is what bool() of the Python object
  // reports.
  DevModeHandle handle;
  // Empty when the handle was null at the time of fetching, in which case get() returns None.
  std::optional<DevMode> settings;
};

void BindDrawingValues(py::module_& m) {
  py::class_<ShapeData> s(m, "ShapeData", "One shape's attributes as GetShapeData reads them.");
  s.def(py::init<>());
  // Spellings such as YelowPoint are the member names of the C++ type and, through QV_FIELD, the
  // attribute names that scripts use. Correcting them here alone does not compile, and correcting
  // both sides breaks those scripts.
  QV_FIELD(s, ShapeData, FigureNo); QV_FIELD(s, ShapeData, YelowPoint); QV_FIELD(s, ShapeData, YelowPoint2);
  QV_FIELD(s, ShapeData, LineColor); QV_FIELD(s, ShapeData, LineDash); QV_FIELD(s, ShapeData, LineStyle);
  QV_FIELD(s, ShapeData, LineWidth); QV_FIELD(s, ShapeData, LinePattern); QV_FIELD(s, ShapeData, LineFcolor);
  QV_FIELD(s, ShapeData, LineBcolor); QV_FIELD(s, ShapeData, Angle); QV_FIELD(s, ShapeData, ArrowDirect);
  QV_FIELD(s, ShapeData, SArrowStyl); QV_FIELD(s, ShapeData, SArrowSize); QV_FIELD(s, ShapeData, EArrowStyl);
  QV_FIELD(s, ShapeData, EArrowSize); QV_FIELD(s, ShapeData, NoFillFlg); QV_FIELD(s, ShapeData, HalfClsFlg);
  QV_FIELD(s, ShapeData, FillColor); QV_FIELD(s, ShapeData, FillEffect); QV_FIELD(s, ShapeData, TextureNo);
  QV_FIELD(s, ShapeData, PatternNo); QV_FIELD(s, ShapeData, BitMapFile); QV_FIELD(s, ShapeData, ColorType);
  QV_FIELD(s, ShapeData, PatFcolor); QV_FIELD(s, ShapeData, PatBcolor); QV_FIELD(s, ShapeData, GradFcolor);
  QV_FIELD(s, ShapeData, GradBcolor); QV_FIELD(s, ShapeData, FixedType); QV_FIELD(s, ShapeData, Gradation);
  QV_FIELD(s, ShapeData, Variation); QV_FIELD(s, ShapeData, TxtBoxMrg); QV_FIELD(s, ShapeData, OleFlg);
  py::class_<ShapePos> p(m, "ShapePos", "A shape's cell anchor.");
  p.def(py::init<>());
  QV_FIELD(p, ShapePos, Sx); QV_FIELD(p, ShapePos, Sxh); QV_FIELD(p, ShapePos, Sy); QV_FIELD(p, ShapePos, Syv);
  QV_FIELD(p, ShapePos, Ex); QV_FIELD(p, ShapePos, Exh); QV_FIELD(p, ShapePos, Ey); QV_FIELD(p, ShapePos, Eyv);
  QV_FIELD(p, ShapePos, nSx); QV_FIELD(p, ShapePos, nSy); QV_FIELD(p, ShapePos, nEx); QV_FIELD(p, ShapePos, nEy);
  py::class_<ShapeGrp> g(m, "ShapeGrp", "The state of a group being read.");
  g.def(py::init<>());
  QV_FIELD(g, ShapeGrp, GrpFlg); QV_FIELD(g, ShapeGrp, GrpFirstFlg); QV_FIELD(g, ShapeGrp, dwSx);
  QV_FIELD(g, ShapeGrp, dwSy); QV_FIELD(g, ShapeGrp, dwEx); QV_FIELD(g, ShapeGrp, dwEy);
  QV_FIELD(g, ShapeGrp, dwWrkSx); QV_FIELD(g, ShapeGrp, dwWrkSy); QV_FIELD(g, ShapeGrp, dwWrkEx);
  QV_FIELD(g, ShapeGrp, dwWrkEy); QV_FIELD(g, ShapeGrp, dwGrpLen); QV_FIELD(g, ShapeGrp, nType);
  QV_FIELD(g, ShapeGrp, CopyFlg); QV_FIELD(g, ShapeGrp, dwWid); QV_FIELD(g, ShapeGrp, dwHei);
  QV_FIELD(g, ShapeGrp, shYMax); QV_FIELD(g, ShapeGrp, shXMax);
  py::class_<TextBox> b(m, "TextBox", "A text box's alignment, rotation, lock flag and sizes.");
  b.def(py::init<>());
  QV_FIELD(b, TextBox, alcH); QV_FIELD(b, TextBox, alcV); QV_FIELD(b, TextBox, rot);
  QV_FIELD(b, TextBox, SpaceFlg); QV_FIELD(b, TextBox, cchTxt); QV_FIELD(b, TextBox, cbRuns);
  py::class_<TextData> d(m, "TextData", "A text box's text and its runs.");
  d.def(py::init<>());
  QV_FIELD(d, TextData, strText); QV_FIELD(d, TextData, StrFirst); QV_FIELD(d, TextData, FntNo);
}

// A drawing surface written in Python.
class PyGraphics : public Graphics {
 public:
  // The reading and the setting form share one Python name. A Python subclass therefore defines a
  // single ViewportOrigin that is called with no argument to read and with one Point to set; the
  // same holds for Clip. A method the subclass does not define raises a RuntimeError when C++
  // calls it. The macro takes the GIL for the call itself.
  Point ViewportOrigin() const override { PYBIND11_OVERRIDE_PURE(Point, Graphics, ViewportOrigin, ); }
  void ViewportOrigin(Point origin) override { PYBIND11_OVERRIDE_PURE(void, Graphics, ViewportOrigin, origin); }
  Rect Clip() const override { PYBIND11_OVERRIDE_PURE(Rect, Graphics, Clip, ); }
  void Clip(Rect clip) override { PYBIND11_OVERRIDE_PURE(void, Graphics, Clip, clip); }
  // pybind11 passes an argument given by const reference to the override as a copy, so a Python
  // surface may keep img after the call returns, at the price of copying the pixels each time.
  void DrawImage(Rect dest, const Image& img) override { PYBIND11_OVERRIDE_PURE(void, Graphics, DrawImage, dest, img); }
};

void BindPictures(py::module_& m) {
  // Reading pixels converts the vector into a new Python list. Changing an element of that list
  // does not reach the picture: take the list, change it and assign it back to pixels as a whole.
  py::class_<Image>(m, "Image", "A raster picture: width x height ARGB pixels, rows from the top.")
      .def(py::init([](std::int32_t w, std::int32_t h, std::vector<std::uint32_t> pixels) {
             return Image{w, h, std::move(pixels)};
           }),
           py::arg("width") = 0, py::arg("height") = 0, py::arg("pixels") = std::vector<std::uint32_t>{})
      .def_readwrite("width", &Image::width)
      .def_readwrite("height", &Image::height)
      .def_readwrite("pixels", &Image::pixels);
  py::class_<Metafile>(m, "Metafile", "An enhanced metafile; a null one holds nothing.")
      .def(py::init<>())
      .def_static(
          "FromBytes", [](const py::object& data) { return Metafile::FromBytes(BytesOf(data)); }, py::arg("bytes"),
          "A metafile of these bytes, or a null one when they are not a valid enhanced metafile.")
      .def_static("FromImage", &Metafile::FromImage, py::arg("img"))
      .def("__bool__", [](const Metafile& mf) { return static_cast<bool>(mf); })
      .def("Bytes",
           [](const Metafile& mf) {
             // The result is held in a local so that whatever Bytes() returns stays alive while it
             // is copied. The length is passed along because the data may hold zero bytes, where a
             // plain C string would end.
             const auto b = mf.Bytes();
             return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
           })
      .def("Bounds", &Metafile::Bounds);
  // Naming PyGraphics as the second type makes init<>() construct the trampoline, since Graphics
  // itself is abstract. A Python subclass with its own __init__ has to call the base one, or the
  // object has no C++ part behind it.
  py::class_<Graphics, PyGraphics>(m, "Graphics", "A drawing surface that metafiles are played onto.")
      .def(py::init<>())
      .def("ViewportOrigin", py::overload_cast<>(&Graphics::ViewportOrigin, py::const_))
      .def("ViewportOrigin", py::overload_cast<Point>(&Graphics::ViewportOrigin), py::arg("origin"))
      .def("Clip", py::overload_cast<>(&Graphics::Clip, py::const_))
      .def("Clip", py::overload_cast<Rect>(&Graphics::Clip), py::arg("clip"))
      .def("DrawImage", &Graphics::DrawImage, py::arg("dest"), py::arg("img"));
  // Declared with Graphics as its base, so an ImageSurface is accepted wherever a Graphics& is
  // expected, DrawMetafile included. The base must be registered before it. The default clear
  // colour is turned into a Python Color while this line runs, so Color must be known by then as
  // well.
  py::class_<ImageSurface, Graphics>(m, "ImageSurface", "A Graphics over an image in memory.")
      .def(py::init<std::int32_t, std::int32_t, Color>(), py::arg("width"), py::arg("height"),
           py::arg("clear") = Color{0xFFFFFFFFu})
      .def("image", &ImageSurface::image);
}

void BindDateTime(py::module_& m) {
  py::class_<DateTime> d(m, "DateTime",
                         "A date and time of day as a spreadsheet keeps it, written as its serial day number.");
  // Takes any integers and checks nothing: a month of 13 is stored as given. The fields are looked
  // at when to_datetime hands them to Python, which raises a ValueError for a date that does not
  // exist.
  d.def(py::init([](std::int32_t y, std::int32_t mo, std::int32_t day, std::int32_t h, std::int32_t mi,
                    std::int32_t s, std::int32_t ms) { return DateTime{y, mo, day, h, mi, s, ms}; }),
        py::arg("year") = 1899, py::arg("month") = 12, py::arg("day") = 30, py::arg("hour") = 0,
        py::arg("minute") = 0, py::arg("second") = 0, py::arg("millisecond") = 0);
  QV_FIELD(d, DateTime, year); QV_FIELD(d, DateTime, month); QV_FIELD(d, DateTime, day);
  QV_FIELD(d, DateTime, hour); QV_FIELD(d, DateTime, minute); QV_FIELD(d, DateTime, second);
  QV_FIELD(d, DateTime, millisecond);
  d.def("ToSerial", &DateTime::ToSerial)
      .def_static("FromSerial", &DateTime::FromSerial, py::arg("serial"))
      .def("ToSysTime", [](const DateTime& t) { return SysTimeToPython(t.ToSysTime()); },
           "The time as an aware datetime in UTC.")
      .def_static("FromSysTime", [](const py::object& t) { return DateTime::FromSysTime(SysTimeOf(t)); },
                  py::arg("t"), "From a datetime.datetime; a naive one counts as UTC.")
      .def("to_datetime", &DateTimeToPython, "The same fields as a naive datetime.datetime.")
      .def_static(
          "from_datetime",
          [](const py::object& t) {
            // DateTimeOf reads the object's memory without a type check, so anything that is not a
            // date must be turned away before it gets there.
            if (!IsDate(t)) throw py::type_error("from_datetime takes a datetime.date or datetime.datetime");
            return DateTimeOf(t);
          },
          py::arg("t"), "The fields of a datetime.date or datetime.datetime (milliseconds kept).")
      .def("__eq__",
           [](const DateTime& a, const DateTime& b) {
             // Compares the seven fields, not the moment they describe: a DateTime with second 60
             // is not equal to the one with the next minute and second 0.
             return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond) ==
                    std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond);
           })
      .def("__repr__", [](const DateTime& t) {
        char text[96];
        std::snprintf(text, sizeof text, "DateTime(%d, %d, %d, %d, %d, %d, %d)", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.millisecond);
        return std::string(text);
      });
}

// ---- Enumerations ---------------------------------------------------------------

struct Enumerator {
  // Points at a string literal, which lives as long as the program, so the table copies no names.
  const char* name;
  std::int32_t value;
};
// One C++ enumeration under the name Python gets for it. The vector keeps the order in which the
// enumerators are written below.
struct Enumeration {
  const char* name;
  std::vector<Enumerator> values;
};

std::vector<Enumeration> Enumerations() {
  // Each text is paired with the enumerator itself and not with a number, so a value changed in
  // the header is followed without an edit here. An enumerator added to the header needs its own
  // entry, or Python never sees it.
  return {
      {"xlVersion", {{"ver95", ver95}, {"ver97", ver97}, {"ver2000", ver2000}, {"ver2002", ver2002},
                     {"ver2003", ver2003}}},
      {"xlErrorNo",
       {{"errNoError", errNoError}, {"errDontOpen", errDontOpen}, {"errFileHandle", errFileHandle},
        {"errNotOpen", errNotOpen}, {"errSheetNo", errSheetNo}, {"errWrite", errWrite}, {"errAction", errAction},
        {"errDataCat", errDataCat}, {"errErrorValue", errErrorValue}, {"errComboFile", errComboFile},
        {"errClear", errClear}, {"errCopy", errCopy}, {"errPaste", errPaste}, {"errInsert", errInsert},
        {"errDelete", errDelete}, {"errLength", errLength}, {"errLocate", errLocate}, {"errAttr", errAttr},
        {"errParam", errParam}, {"errNoData", errNoData}, {"errEndOfData", errEndOfData},
        {"errVarPoint", errVarPoint}, {"errBreakCount", errBreakCount}, {"errMemory1", errMemory1},
        {"errMemory2", errMemory2}, {"errOther", errOther}, {"errFunction", errFunction},
        {"errCreate", errCreate}, {"errTempCreate", errTempCreate}, {"errTempOpen", errTempOpen},
        {"errStream", errStream}, {"errProtect", errProtect}, {"errDoubleOpen", errDoubleOpen},
        {"errPassword", errPassword}, {"errMutex", errMutex}, {"errMaxFileName", errMaxFileName},
        {"errInvalidFileName", errInvalidFileName}, {"errEmbedFile", errEmbedFile}}},
      {"xlColor", {{"xcDefault", xcDefault}, {"xcBlack", xcBlack}, {"xcWhite", xcWhite}, {"xcRed", xcRed},
                   {"xcGreen", xcGreen}, {"xcBlue", xcBlue}, {"xcYellow", xcYellow}, {"xcPink", xcPink},
                   {"xcCyan", xcCyan}}},
      {"xlFontStyle", {{"xsDefault", xsDefault}, {"xsNormal", xsNormal}, {"xsBold", xsBold},
                       {"xsItalic", xsItalic}, {"xsStrike", xsStrike}, {"xsUp", xsUp}, {"xsDown", xsDown}}},
      {"xlFontULine", {{"fuDefault", fuDefault}, {"fuNone", fuNone}, {"fuNormal", fuNormal}, {"fuDouble", fuDouble}}},
      {"xlLineStyle",
       {{"lsDefault", lsDefault}, {"lsNone", lsNone}, {"lsNormal", lsNormal}, {"lsThick", lsThick},
        {"lsBroken", lsBroken}, {"lsDot", lsDot}, {"lsThick2", lsThick2}, {"lsDouble", lsDouble},
        {"lsSlender", lsSlender}, {"lsMidBroken", lsMidBroken}, {"lsSlnChain1", lsSlnChain1},
        {"lsMidChain1", lsMidChain1}, {"lsSlnChain2", lsSlnChain2}, {"lsMidChain2", lsMidChain2},
        {"lsMidChains", lsMidChains}}},
      {"xlPattern", {{"pn01", pn01}, {"pn02", pn02}, {"pn03", pn03}, {"pn04", pn04}, {"pn05", pn05},
                     {"pn06", pn06}, {"pn07", pn07}, {"pn08", pn08}, {"pn09", pn09}, {"pn10", pn10},
                     {"pn11", pn11}, {"pn12", pn12}, {"pn13", pn13}, {"pn14", pn14}, {"pn15", pn15},
                     {"pn16", pn16}, {"pn17", pn17}, {"pn18", pn18}}},
      {"xlBoxType", {{"btBox", btBox}, {"btLtc", btLtc}, {"btOver", btOver}, {"btUnder", btUnder},
                     {"btLeft", btLeft}, {"btRight", btRight}}},
      {"xlPosHorz", {{"phNormal", phNormal}, {"phLeft", phLeft}, {"phCenter", phCenter}, {"phRight", phRight},
                     {"phLoop", phLoop}, {"phBothEven", phBothEven}, {"phSelCenter", phSelCenter},
                     {"phEven", phEven}}},
      {"xlPosVert", {{"pvUp", pvUp}, {"pvCenter", pvCenter}, {"pvDown", pvDown}, {"pvBothEven", pvBothEven},
                     {"pvEven", pvEven}}},
      {"xlPosTurn", {{"ptHorz", ptHorz}, {"ptVert", ptVert}, {"ptRvTurn90", ptRvTurn90}, {"ptTurn90", ptTurn90}}},
      {"xlAttr",
       {{"Format", xlAttr::Format}, {"FontName", xlAttr::FontName}, {"FontPoint", xlAttr::FontPoint},
        {"FontColor", xlAttr::FontColor}, {"FontStyle", xlAttr::FontStyle}, {"FontULine", xlAttr::FontULine},
        {"LineRight", xlAttr::LineRight}, {"LineLeft", xlAttr::LineLeft}, {"LineTop", xlAttr::LineTop},
        {"LineBottom", xlAttr::LineBottom}, {"LineRightUp", xlAttr::LineRightUp},
        {"LineLeftUp", xlAttr::LineLeftUp}, {"Box", xlAttr::Box}, {"Pattern", xlAttr::Pattern},
        {"BackColor", xlAttr::BackColor}, {"PosHorz", xlAttr::PosHorz}, {"PosVert", xlAttr::PosVert},
        {"PosTurn", xlAttr::PosTurn}, {"OverReturn", xlAttr::OverReturn}, {"Fit", xlAttr::Fit},
        {"Joint", xlAttr::Joint}, {"Break", xlAttr::Break}}},
      {"xlPoint", {{"ptMaxPoint", ptMaxPoint}, {"ptEndPoint", ptEndPoint}}},
      {"xlPaperSize", {{"psLetter", psLetter}, {"psRejoer", psRejoer}, {"psRegal", psRegal},
                       {"psExecutive", psExecutive}, {"psA3", psA3}, {"psA4", psA4}, {"psA5", psA5},
                       {"psB4", psB4}, {"psB5", psB5}}},
      {"xlOrient", {{"orLandscape", orLandscape}, {"orPortrait", orPortrait}}},
      {"xlVarInsertMode", {{"vmAll", vmAll}, {"vmInvalidAnswer", vmInvalidAnswer},
                           {"vmInvalidTextBox", vmInvalidTextBox}, {"vmInvalidCellText", vmInvalidCellText}}},
  };
}

// The enumerations as {name: [(enumerator, value), ...]}, in declaration
// order; the package makes them IntEnum classes and module constants.
py::dict EnumerationTable() {
  // A new dict is built on each call, so whoever receives it may change it freely.
  py::dict table;
  for (const Enumeration& e : Enumerations()) {
    py::list values;
    // A list of pairs is used and not an inner dict, so the order is kept and two names with the
    // same value stay two entries.
    for (const Enumerator& v : e.values) values.append(py::make_tuple(v.name, v.value));
    table[e.name] = values;
  }
  return table;
}

// ---- The class ------------------------------------------------------------------

using PyQorvex = py::class_<Component>;
// For the members that return Component&: Python gets back the object it called, which makes
// chains such as book.Pos(0, 0).Long(5) work. The policy says that no copy is wanted; Component
// could not be copied anyway, because of its mutex and its atomic.
constexpr auto kSelf = py::return_value_policy::reference;

// An Ex open: the identifier of the book on success. A failed open still
// made a record; it is freed before the error is raised, so that nothing
// is left to close.
template <class Open>
std::uint32_t OpenEx(Component& c, Open&& open) {
  // Free is not used here because it would raise before the failed record could be closed. One
  // Call covers the opening, the reading of the error and the closing, so no other thread meets
  // the half-made book.
  Call call(c);
  std::uint32_t id = 0;
  {
    py::gil_scoped_release nogil;
    // The callable fills id by reference while the GIL is released, so it may capture only
    // converted C++ data.
    open(call.q(), id);
  }
  const xlErrorNo n = call.q().ErrorNo();
  if (n == errNoError) return id;
  // Number and message are read before the cleanup, because CloseBookEx is a member call of its
  // own and may leave another number. The exception carries the values of the failed open.
  const std::string message = call.q().ErrorMessage();
  // An id still at its starting value of 0 means that no record was made. Without this test the
  // close would be sent to identifier 0, which SelectBook uses for the work book.
  if (id != 0) {
    py::gil_scoped_release nogil;
    call.q().CloseBookEx(false, id);
  }
  // The GIL is held again at this point, since the scope around the close has ended. Raise does
  // not return, so the function needs no value after it.
  Raise(n, message);
}

void BindSessions(PyQorvex& cls) {
  cls.def(py::init<>())
      .def("Dispose", [](Component& c) { Run(c, [](Qorvex& q) { q.Dispose(); }); }, "Does nothing.")
      .def(
          "CreateBook",
          [](Component& c, std::string_view name, std::int32_t sheetmax, std::int32_t version) {
            // The string_view points into the UTF-8 text of the Python str. That stays valid
            // without the GIL because the caller's argument keeps the str alive until the call
            // returns, and a str does not change.
            return Free(c, [&](Qorvex& q) { return q.CreateBook(name, sheetmax, version); });
          },
          py::arg("strFileName"), py::arg("sheetmax"), py::arg("version") = static_cast<std::int32_t>(ver2003),
          "Starts a new book written to strFileName when closed; returns 0.")
      .def(
          "ReadBook",
          [](Component& c, std::string_view name) { return Free(c, [&](Qorvex& q) { return q.ReadBook(name); }); },
          py::arg("strFileName"), "Opens a stored book for reading; returns 0.")
      .def(
          "OpenBook",
          [](Component& c, std::string_view name, std::string_view overlay) {
            return Free(c, [&](Qorvex& q) { return q.OpenBook(name, overlay); });
          },
          py::arg("strFileName"), py::arg("strOverlay") = "",
          "Opens strOverlay as the template of strFileName (empty: strFileName is its own template).")
      .def(
          "OpenBookEmbed",
          [](Component& c, std::string_view name, const py::object& data) {
            // Stands before the other tests so that None reaches the member as a null pointer.
            // BytesOf would refuse it with a TypeError, and the class would never get to report
            // its own error number.
            if (data.is_none()) return Free(c, [&](Qorvex& q) { return q.OpenBookEmbed(name, nullptr); });
            // Asked before the buffer protocol, and this decides for objects that offer both: an
            // mmap is read from its current position, not taken as a whole.
            if (py::hasattr(data, "read")) {
              // The file is read to its end while the GIL is held and before the component is
              // locked. The stream then owns a copy, so the open without the GIL touches no Python
              // object.
              std::istringstream stream(StreamBytes(data));
              return Free(c, [&](Qorvex& q) { return q.OpenBookEmbed(name, stream); });
            }
            // A named local, because the span passed on owns nothing: the bytes must live until
            // Free returns.
            const std::vector<std::uint8_t> bytes = BytesOf(data);
            return Free(c, [&](Qorvex& q) { return q.OpenBookEmbed(name, std::span<const std::uint8_t>(bytes)); });
          },
          py::arg("strFileName"), py::arg("bytes"),
          "A template supplied as bytes, a list of byte values, or a binary file object read to its end; "
          "None stands for a missing array (errEmbedFile).")
      .def(
          "CloseBook", [](Component& c, bool mode) { Free(c, [&](Qorvex& q) { q.CloseBook(mode); }); },
          py::arg("mode"), "True writes the book; False discards it.")
      .def(
          "CreateBookEx",
          [](Component& c, std::string_view name, std::int32_t sheetmax, std::int32_t version) {
            // The Ex members report through id and the error number, so the lambda returns
            // nothing. OpenEx supplies id and gives it back when the open succeeded.
            return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) { q.CreateBookEx(name, sheetmax, version, id); });
          },
          py::arg("strFileName"), py::arg("sheetmax"), py::arg("version") = static_cast<std::int32_t>(ver2003),
          "Returns the new book's identifier (pID).")
      .def(
          "ReadBookEx",
          [](Component& c, std::string_view name) {
            return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) { q.ReadBookEx(name, id); });
          },
          py::arg("strFileName"), "Returns the book's identifier (pID).")
      .def(
          "OpenBookEx",
          [](Component& c, std::string_view name, std::string_view overlay) {
            return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) { q.OpenBookEx(name, overlay, id); });
          },
          py::arg("strFileName"), py::arg("strOverlay") = "", "Returns the book's identifier (pID).")
      .def(
          "OpenBookEmbedEx",
          [](Component& c, std::string_view name, const py::object& data) {
            if (data.is_none())
              return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) { q.OpenBookEmbedEx(name, nullptr, id); });
            // The same choice between file object and bytes as in OpenBookEmbed, with the same
            // copies made before the GIL is released.
            if (py::hasattr(data, "read")) {
              std::istringstream stream(StreamBytes(data));
              return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) { q.OpenBookEmbedEx(name, stream, id); });
            }
            const std::vector<std::uint8_t> bytes = BytesOf(data);
            return OpenEx(c, [&](Qorvex& q, std::uint32_t& id) {
              q.OpenBookEmbedEx(name, std::span<const std::uint8_t>(bytes), id);
            });
          },
          py::arg("strFileName"), py::arg("bytes"), "Returns the book's identifier (pID).")
      .def(
          "CloseBookEx",
          [](Component& c, bool mode, std::uint32_t id) { Free(c, [&](Qorvex& q) { q.CloseBookEx(mode, id); }); },
          py::arg("mode"), py::arg("uiID"))
      .def(
          "SelectBook", [](Component& c, std::uint32_t id) { Run(c, [&](Qorvex& q) { q.SelectBook(id); }); },
          py::arg("uiID"), "0 selects the work book.")
      .def("GetFileName", [](Component& c) { return Run(c, [](Qorvex& q) { return q.GetFileName(); }); })
      .def("GetOpenMode", [](Component& c) { return Run(c, [](Qorvex& q) { return q.GetOpenMode(); }); },
           "-1 no session, 1 created, 2 read, 3 opened in place, 4 from a template.")
      .def(
          "GetVersion",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // The pattern for output parameters throughout this file: a local with a starting
              // value is passed by reference and returned by value. If the member leaves an error
              // number Run raises and the local is dropped; where a number is soft, a local the
              // member did not write comes back with its starting value.
              std::int32_t v = 0;
              q.GetVersion(v);
              return v;
            });
          },
          "Returns version: 1 for a BIFF8 book, 0 for BIFF5.")
      .def(
          "GetVersionExA",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t v = 0;
              q.GetVersionExA(v);
              return v;
            });
          },
          "Returns version: 95, 97, 2000, 2002, 2003; -1 for a book read or opened from a template.")
      .def("__enter__", [](Component& c) -> Component& { return c; }, kSelf)
      .def(
          "__exit__",
          [](Component& c, const py::object& type, const py::object&, const py::object&) {
            // A book still open is written when the block ends normally and
            // discarded when it ends by an exception (which then goes on).
            Call call(c);
            // No session is open, for example because the block already closed the book itself.
            // Returning here keeps the exit from closing a second time and raising for it.
            if (call.q().GetOpenMode() == -1) return false;
            // Python passes None as the exception type after a normal end. That one flag decides
            // both whether the book is written and whether a failure to close is raised; after an
            // exception the close error stays quiet so that it does not replace the exception
            // under way.
            const bool ok = type.is_none();
            {
              // Closing may write the whole book, so other threads go on meanwhile. The
              // component's lock is still held by call, so none of them can enter this object
              // between the test of the open mode and the close.
              py::gil_scoped_release nogil;
              call.q().CloseBook(ok);
            }
            // errDontOpen: a failed open left no session to close.
            if (ok && call.q().ErrorNo() != errDontOpen) call.Check();
            // False tells Python not to swallow an exception that ended the block.
            return false;
          },
          "Closes the work book if it is open: saved after a normal end, discarded after an exception.");
}

void BindSheets(PyQorvex& cls) {
  // SheetName and ActiveSheet are each bound twice under one name, without an argument to read and
  // with one to set. pybind11 tries the overloads in turn and takes the one that fits the
  // arguments.
  cls.def("SheetNo", [](Component& c, std::int32_t n) { Run(c, [&](Qorvex& q) { q.SheetNo(n); }); },
          py::arg("sheetno"))
      .def("SheetName", [](Component& c) { return Run(c, [](Qorvex& q) { return q.SheetName(); }); })
      .def("SheetName", [](Component& c, std::string_view name) { Run(c, [&](Qorvex& q) { q.SheetName(name); }); },
           py::arg("name"))
      .def("SheetCount", [](Component& c) { return Run(c, [](Qorvex& q) { return q.SheetCount(); }); })
      .def("ActiveSheet", [](Component& c) { return Run(c, [](Qorvex& q) { return q.ActiveSheet(); }); })
      .def("ActiveSheet", [](Component& c, std::int32_t n) { Run(c, [&](Qorvex& q) { q.ActiveSheet(n); }); },
           py::arg("sheetno"))
      .def("SheetName2", [](Component& c, std::int32_t n) { return Run(c, [&](Qorvex& q) { return q.SheetName2(n); }); },
           py::arg("sheetno"))
      .def(
          "SheetNo2",
          [](Component& c, std::string_view name) { return Run(c, [&](Qorvex& q) { return q.SheetNo2(name); }); },
          py::arg("sheetname"))
      .def("AddSheet", [](Component& c, std::int32_t n) { Run(c, [&](Qorvex& q) { q.AddSheet(n); }); },
           py::arg("count"))
      .def(
          "DelSheet",
          [](Component& c, std::int32_t n, std::int32_t count) { Run(c, [&](Qorvex& q) { q.DelSheet(n, count); }); },
          py::arg("sheetno"), py::arg("count"))
      .def(
          "CopySheet",
          [](Component& c, std::int32_t n, std::int32_t at, std::string_view name) {
            Run(c, [&](Qorvex& q) { q.CopySheet(n, at, name); });
          },
          py::arg("sheetno"), py::arg("insertpos"), py::arg("sheetname") = "");
}

void BindCursor(PyQorvex& cls) {
  cls.def(
         "Cell", [](Component& c, std::string_view cell) -> Component& {
           // If the member leaves an error number Run throws and the return is never reached, so a
           // chain stops at the cursor call that failed and writes nothing to the former position.
           Run(c, [&](Qorvex& q) { q.Cell(cell); });
           return c;
         },
         py::arg("cell"), kSelf, "Sets the cursor from a cursor text; returns this component.")
      .def(
          "Cell",
          [](Component& c, std::string_view cell, std::int32_t cx, std::int32_t cy) -> Component& {
            Run(c, [&](Qorvex& q) { q.Cell(cell, cx, cy); });
            return c;
          },
          py::arg("cell"), py::arg("cx"), py::arg("cy"), kSelf)
      .def(
          "CellOff",
          [](Component& c, std::string_view cell, std::int32_t cx, std::int32_t cy) -> Component& {
            Run(c, [&](Qorvex& q) { q.CellOff(cell, cx, cy); });
            return c;
          },
          py::arg("cell"), py::arg("cx"), py::arg("cy"), kSelf)
      .def(
          "Pos",
          [](Component& c, std::int32_t sx, std::int32_t sy) -> Component& {
            Run(c, [&](Qorvex& q) { q.Pos(sx, sy); });
            return c;
          },
          py::arg("sx"), py::arg("sy"), kSelf, "0-based column and row; returns this component.")
      .def(
          "Pos",
          [](Component& c, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) -> Component& {
            Run(c, [&](Qorvex& q) { q.Pos(sx, sy, ex, ey); });
            return c;
          },
          py::arg("sx"), py::arg("sy"), py::arg("ex"), py::arg("ey"), kSelf)
      .def(
          "PosOff",
          [](Component& c, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) -> Component& {
            Run(c, [&](Qorvex& q) { q.PosOff(sx, sy, ex, ey); });
            return c;
          },
          py::arg("sx"), py::arg("sy"), py::arg("ex"), py::arg("ey"), kSelf)
      .def(
          "GetCellPos",
          [](Component& c, std::string_view cell) { return Run(c, [&](Qorvex& q) { return q.GetCellPos(cell); }); },
          py::arg("cell"), "Size(width=column, height=row); (-1, -1) for names and variables.")
      .def(
          "GetCurrentPos",
          [](Component& c) {
            // errVarPoint is the one number let through here. The position the member wrote is
            // returned all the same, and any other number still raises.
            return Run(
                c,
                [](Qorvex& q) {
                  std::int32_t x = 0, y = 0;
                  q.GetCurrentPos(x, y);
                  return std::make_tuple(x, y);
                },
                errVarPoint);
          },
          "Returns (px, py).")
      .def("MaxData", [](Component& c, std::int32_t pt) { return Run(c, [&](Qorvex& q) { return q.MaxData(pt); }); },
           py::arg("pt"))
      .def("MaxArea", [](Component& c, std::int32_t pt) { return Run(c, [&](Qorvex& q) { return q.MaxArea(pt); }); },
           py::arg("pt"));
}

void BindValues(PyQorvex& cls) {
  // Str, Long, Double and Value share a scheme: no argument reads the first cell of the cursor,
  // one argument writes. BindDirect later puts a faster entry in front of these four, so a change
  // to their behaviour has to be made in the Plain functions too.
  cls.def("Str", [](Component& c) { return Run(c, [](Qorvex& q) { return q.Str(); }); },
          "The first cell of the cursor as text.")
      .def("Str", [](Component& c, std::string_view v) { Run(c, [&](Qorvex& q) { q.Str(v); }); }, py::arg("value"))
      .def(
          "Str2",
          [](Component& c, std::string_view v, std::int32_t attr) { Run(c, [&](Qorvex& q) { q.Str2(v, attr); }); },
          py::arg("value"), py::arg("attr"))
      .def("Long", [](Component& c) { return Run(c, [](Qorvex& q) { return q.Long(); }); })
      .def("Long", [](Component& c, std::int32_t v) { Run(c, [&](Qorvex& q) { q.Long(v); }); }, py::arg("value"))
      .def(
          "Long2",
          [](Component& c, std::int32_t v, std::int32_t attr) { Run(c, [&](Qorvex& q) { q.Long2(v, attr); }); },
          py::arg("value"), py::arg("attr"))
      .def("Double", [](Component& c) { return Run(c, [](Qorvex& q) { return q.Double(); }); })
      .def("Double", [](Component& c, double v) { Run(c, [&](Qorvex& q) { q.Double(v); }); }, py::arg("value"))
      .def(
          "Double2", [](Component& c, double v, std::int32_t attr) { Run(c, [&](Qorvex& q) { q.Double2(v, attr); }); },
          py::arg("value"), py::arg("attr"))
      .def("Value", [](Component& c) { return VariantToPython(Run(c, [](Qorvex& q) { return q.Value(); })); },
           "None, int, float or str (a date reads as its serial number: DateTime.FromSerial converts).")
      .def(
          "Value",
          [](Component& c, const py::object& v) {
            // Converted before Run takes the lock. A value of an unsupported type therefore raises
            // its TypeError without entering the component, and the error number of the previous
            // call can still be read.
            const Variant value = VariantOf(v);
            Run(c, [&](Qorvex& q) { q.Value(value); });
          },
          py::arg("value"),
          "None, bool, int, float, str (\"=...\" a formula), datetime.date, datetime.datetime or DateTime.")
      .def(
          "Value2",
          [](Component& c, const py::object& v, std::int32_t attr) {
            const Variant value = VariantOf(v);
            Run(c, [&](Qorvex& q) { q.Value2(value, attr); });
          },
          py::arg("value"), py::arg("attr"))
      .def(
          "GetReadBin",
          [](Component& c, std::int32_t offset) {
            return Run(c, [&](Qorvex& q) {
              // offset goes in and next comes out. All the locals are outputs, and the tuple lists
              // them in the order of the member's parameters without offset.
              std::int32_t column = 0, row = 0, xfno = 0, type = 0, integer = 0, next = 0;
              double number = 0.0;
              std::string text;
              q.GetReadBin(column, row, xfno, text, type, number, integer, offset, next);
              // The last item is the offset for the next call. A walk starts at 0, passes each
              // returned value back in, and ends at 0 or -1; testing for -1 alone would start
              // again from the beginning after a 0.
              return std::make_tuple(column, row, xfno, text, type, number, integer, next);
            });
          },
          py::arg("offset"),
          "Returns (column, row, xfno, text, type, number, integer, nextoffset); walk from offset 0 until "
          "nextoffset is 0 or -1.");
}

void BindFormulas(PyQorvex& cls) {
  cls.def("Func", [](Component& c, std::string_view f) { Run(c, [&](Qorvex& q) { q.Func(f); }); }, py::arg("formula"))
      .def("Func2", [](Component& c, std::string_view f) { Run(c, [&](Qorvex& q) { q.Func2(f); }); },
           py::arg("formula"))
      .def(
          "Func2",
          [](Component& c, std::string_view f, const py::object& answer) {
            // The stored answer follows the same rules as a cell value, so True becomes the text
            // TRUE and a date its serial number. It is converted before the lock is taken.
            const Variant value = VariantOf(answer);
            Run(c, [&](Qorvex& q) { q.Func2(f, value); });
          },
          py::arg("formula"), py::arg("answer"))
      .def("RefSheet", [](Component& c, std::string_view s) { Run(c, [&](Qorvex& q) { q.RefSheet(s); }); },
           py::arg("sheets"))
      .def(
          "PrintArea",
          [](Component& c, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
            Run(c, [&](Qorvex& q) { q.PrintArea(sx, sy, ex, ey); });
          },
          py::arg("sx"), py::arg("sy"), py::arg("ex"), py::arg("ey"))
      .def("KeyWord", [](Component& c, std::string_view k) { Run(c, [&](Qorvex& q) { q.KeyWord(k); }); },
           py::arg("keyword"))
      .def("VarInsertMode", [](Component& c, std::int32_t mode) { Run(c, [&](Qorvex& q) { q.VarInsertMode(mode); }); },
           py::arg("mode"))
      .def(
          "VarCheck",
          [](Component& c, std::string_view name) {
            // A missing variable is an answer and not a failure, so errVarPoint does not raise.
            // Other numbers do, which keeps False from hiding, say, that no book is open.
            return Run(c, [&](Qorvex& q) { return q.VarCheck(name); }, errVarPoint);
          },
          py::arg("strVarName"), "True when the current sheet holds the variable; False (no error raised) otherwise.")
      .def("ErrorNo", [](Component& c) { return static_cast<std::int32_t>(Call(c, false).q().ErrorNo()); },
           "The error number the last call left (0: none).")
      .def("ErrorMessage", [](Component& c) { return Call(c, false).q().ErrorMessage(); },
           "The Japanese message of ErrorNo(); empty for errNoError.")
      .def("ClearError", [](Component& c) { Call(c, false).q().ClearError(); },
           "Sets the error number to errNoError.");
}

// Members that change one attribute of the cursor's cells.
template <class T>
void Setter(PyQorvex& cls, const char* name, void (Qorvex::*member)(T), const char* arg) {
  // The member pointer is captured by value, because the lambda outlives this function. A
  // std::string_view argument points into the Python str, which lives until the call ends.
  cls.def(name, [member](Component& c, T v) { Run(c, [&](Qorvex& q) { (q.*member)(v); }); }, py::arg(arg));
}

void BindFormats(PyQorvex& cls) {
  // T is written out at each call. It fixes the parameter type, so the right function is picked
  // even where Qorvex has several members of one name, and it decides what Python may pass: a
  // text, a float, an int or a bool.
  Setter<std::string_view>(cls, "Format", &Qorvex::Format, "format");
  Setter<std::string_view>(cls, "FontName", &Qorvex::FontName, "name");
  Setter<double>(cls, "FontPoint", &Qorvex::FontPoint, "point");
  Setter<std::int32_t>(cls, "FontColor", &Qorvex::FontColor, "color");
  Setter<std::int32_t>(cls, "FontStyle", &Qorvex::FontStyle, "style");
  Setter<std::int32_t>(cls, "FontULine", &Qorvex::FontULine, "uline");
  Setter<std::int32_t>(cls, "LineTop", &Qorvex::LineTop, "line");
  Setter<std::int32_t>(cls, "LineBottom", &Qorvex::LineBottom, "line");
  Setter<std::int32_t>(cls, "LineLeft", &Qorvex::LineLeft, "line");
  Setter<std::int32_t>(cls, "LineRight", &Qorvex::LineRight, "line");
  Setter<std::int32_t>(cls, "LineRightUp", &Qorvex::LineRightUp, "line");
  Setter<std::int32_t>(cls, "LineLeftUp", &Qorvex::LineLeftUp, "line");
  Setter<std::int32_t>(cls, "Pattern", &Qorvex::Pattern, "pattern");
  Setter<std::int32_t>(cls, "BackColor", &Qorvex::BackColor, "color");
  Setter<std::int32_t>(cls, "PosHorz", &Qorvex::PosHorz, "pos");
  Setter<std::int32_t>(cls, "PosVert", &Qorvex::PosVert, "pos");
  Setter<std::int32_t>(cls, "PosTurn", &Qorvex::PosTurn, "turn");
  Setter<bool>(cls, "OverReturn", &Qorvex::OverReturn, "wrap");
  Setter<bool>(cls, "Fit", &Qorvex::Fit, "shrink");
  Setter<bool>(cls, "Joint", &Qorvex::Joint, "merge");
  Setter<std::string_view>(cls, "DefFontName", &Qorvex::DefFontName, "name");
  Setter<double>(cls, "DefFontPoint", &Qorvex::DefFontPoint, "point");
  Setter<std::int32_t>(cls, "ColWidth", &Qorvex::ColWidth, "width");
  Setter<std::int32_t>(cls, "SetPrintCenter", &Qorvex::SetPrintCenter, "center");
  Setter<std::int32_t>(cls, "Zoom", &Qorvex::Zoom, "value");
  Setter<bool>(cls, "ModeGrid", &Qorvex::ModeGrid, "value");
  Setter<bool>(cls, "Break", &Qorvex::Break, "value");
  // Members that do not fit Setter, because they take more than one argument or return something.
  // ColWidthEx and RowHeight have a reading and a writing form under one name, told apart by the
  // number of arguments.
  cls.def(
         "Box",
         [](Component& c, std::int32_t line, std::int32_t box) { Run(c, [&](Qorvex& q) { q.Box(line, box); }); },
         py::arg("line"), py::arg("box"))
      .def("AttrNo", [](Component& c) { return Run(c, [](Qorvex& q) { return q.AttrNo(); }); })
      .def(
          "FormatCellData",
          [](Component& c, std::int32_t typedata, std::string_view data, double dbl, std::string_view format,
             bool mode) { return Run(c, [&](Qorvex& q) { return q.FormatCellData(typedata, data, dbl, format, mode); }); },
          py::arg("typedata"), py::arg("data"), py::arg("dbl"), py::arg("format"), py::arg("mode") = false)
      .def("ColWidthEx", [](Component& c, double w) { Run(c, [&](Qorvex& q) { q.ColWidthEx(w); }); }, py::arg("width"))
      .def("ColWidthEx", [](Component& c) { return Run(c, [](Qorvex& q) { return q.ColWidthEx(); }); })
      .def("RowHeight", [](Component& c, double h) { Run(c, [&](Qorvex& q) { q.RowHeight(h); }); }, py::arg("height"))
      .def("RowHeight", [](Component& c) { return Run(c, [](Qorvex& q) { return q.RowHeight(); }); })
      .def(
          "GetColWidth", [](Component& c, std::int32_t col) { return Run(c, [&](Qorvex& q) { return q.GetColWidth(col); }); },
          py::arg("column"))
      .def(
          "GetRowHeight", [](Component& c, std::int32_t row) { return Run(c, [&](Qorvex& q) { return q.GetRowHeight(row); }); },
          py::arg("row"))
      .def(
          "GetColXfNo", [](Component& c, std::int32_t col) { return Run(c, [&](Qorvex& q) { return q.GetColXfNo(col); }); },
          py::arg("column"));
}

void BindReadBack(PyQorvex& cls) {
  cls.def(
         "GetAttr",
         [](Component& c, std::int32_t xfno) {
           return Run(c, [&](Qorvex& q) {
             // A fresh CellAttr for each call, so nothing is carried over from an earlier record
             // and the returned object is the caller's own.
             CellAttr a;
             q.GetAttr(xfno, a);
             return a;
           });
         },
         py::arg("xfno"), "Returns the CellAttr of XF record xfno.")
      .def(
          "GetAttrCnt",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t attr = 0, format = 0, font = 0;
              q.GetAttrCnt(attr, format, font);
              return std::make_tuple(attr, format, font);
            });
          },
          "Returns (attr, format, font): the numbers of XF, FORMAT and FONT records.")
      .def(
          "GetFont",
          [](Component& c, std::int32_t fontno) {
            return Run(c, [&](Qorvex& q) {
              // The one-argument form of GetFont reads a font record of the book. The form below,
              // with nine arguments, makes a screen font; the two share a name but not their
              // results.
              std::string name;
              double point = 0.0;
              std::int32_t color = 0, style = 0, uline = 0;
              q.GetFont(fontno, name, point, color, style, uline);
              return std::make_tuple(name, point, color, style, uline);
            });
          },
          py::arg("fontno"), "Returns (fontname, point, color, style, uline) of font fontno.")
      .def(
          "GetFont",
          [](Component& c, DeviceContext hdc, std::string_view name, double point, std::int32_t style,
             std::int32_t under, std::int32_t alcO97, std::int32_t zoom, std::int32_t dpi, bool japanese) {
            return Run(c, [&](Qorvex& q) {
              // The handle is filled by the member and returned by value, so Python owns the
              // result. DeleteFont takes that Python object by reference and empties it in place.
              FontHandle h;
              q.GetFont(hdc, name, point, style, under, alcO97, zoom, dpi, japanese, h);
              return h;
            });
          },
          py::arg("hDC"), py::arg("fontname"), py::arg("point"), py::arg("style"), py::arg("under"),
          py::arg("alcO97"), py::arg("zoom"), py::arg("dpi"), py::arg("bJapanese"),
          "Returns a FontHandle (hfont) of a screen font for these font settings.")
      .def(
          "GetFormat", [](Component& c, std::int32_t n) { return Run(c, [&](Qorvex& q) { return q.GetFormat(n); }); },
          py::arg("formatno"))
      .def("GetfMCellCnt", [](Component& c) { return Run(c, [](Qorvex& q) { return q.GetfMCellCnt(); }); })
      .def(
          "GetfMCellScope",
          [](Component& c, std::int32_t count) {
            return Run(c, [&](Qorvex& q) {
              // The list has Room(count) entries and the member gets the count as the caller gave
              // it. For 3 both are 3; for 100000 the room is 65536 while the count stays 100000,
              // so the member can see that its array is too short. Entries it does not fill keep
              // the value of a default Rect.
              std::vector<Rect> scope(Room(count));
              q.GetfMCellScope(scope, count);
              return scope;
            });
          },
          py::arg("count"), "Returns the first count merged ranges as Rect (x, y first; width, height last).");
}

void BindHeaderFooter(PyQorvex& cls) {
  cls.def(
         "Header",
         [](Component& c, std::string_view l, std::string_view m, std::string_view r) {
           Run(c, [&](Qorvex& q) { q.Header(l, m, r); });
         },
         py::arg("left"), py::arg("center"), py::arg("right"))
      .def(
          "Footer",
          [](Component& c, std::string_view l, std::string_view m, std::string_view r) {
            Run(c, [&](Qorvex& q) { q.Footer(l, m, r); });
          },
          py::arg("left"), py::arg("center"), py::arg("right"))
      .def(
          "GetHeaderFooter2",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::string h, f;
              q.GetHeaderFooter2(h, f);
              return std::make_tuple(h, f);
            });
          },
          "Returns (header, footer).")
      .def(
          "GetHeaderFooter",
          [](Component& c, std::int32_t pages) {
            return Run(c, [&](Qorvex& q) {
              // Indexes 0 to 2 are the left, centre and right part of the header, 3 to 5 the same
              // parts of the footer. The tuple below must keep that order, since callers unpack it
              // by position.
              std::string t[6];
              q.GetHeaderFooter(t[0], t[1], t[2], t[3], t[4], t[5], pages);
              return std::make_tuple(t[0], t[1], t[2], t[3], t[4], t[5]);
            });
          },
          py::arg("nAllPage"),
          "Returns (leftheader, centerheader, rightheader, leftfooter, centerfooter, rightfooter).")
      .def(
          "FormatHeaderFooter",
          [](Component& c, std::string_view text, const py::object& textinfo, std::int32_t mode, std::int32_t page,
             std::int32_t allpage, std::string_view sheet) {
            std::vector<TextInfo> runs;
            // Remembers which of the two forms was used, because only the counted one is shortened
            // afterwards.
            const bool counted = py::isinstance<py::int_>(textinfo);
            if (counted) {
              // The default of 199 makes 199 empty runs for the member to fill. Room keeps a
              // negative count from becoming a huge size.
              runs.resize(Room(textinfo.cast<std::int32_t>()));
            } else {
              // The cast copies each entry. The caller's own list and its TextInfo objects stay as
              // they were, and the filled entries are found in the returned list.
              runs = textinfo.cast<std::vector<TextInfo>>();
            }
            return Run(c, [&](Qorvex& q) {
              std::int32_t size = 0;
              const std::int32_t count = q.FormatHeaderFooter(text, runs, mode, page, allpage, sheet, size);
              // Cuts the list to the runs that were filled: with room for 199 and a count of 3,
              // three entries are returned. A negative count turns into a very large size_t, which
              // is not below the size, so the list is then left as it is. A list the caller passed
              // in keeps its length.
              if (counted && static_cast<std::size_t>(count) < runs.size()) runs.resize(static_cast<std::size_t>(count));
              return std::make_tuple(count, runs, size);
            });
          },
          py::arg("headerfooter"), py::arg("textinfo") = 199, py::arg("mode") = 0, py::arg("page") = 1,
          py::arg("allpage") = 1, py::arg("sheet") = "",
          "textinfo: how many runs to fill (the list returned holds the runs filled), or a list of TextInfo "
          "whose entries past the runs keep their fields. Returns (runs, textinfo, size).");
}

void BindRowsAndBlocks(PyQorvex& cls) {
  // Rows, columns and counts reach the class as given; the one check made on this side is that
  // each fits 32 bits. A larger int is refused with a TypeError before the component is entered.
  cls.def("RowInsert", [](Component& c, std::int32_t sy, std::int32_t n) { Run(c, [&](Qorvex& q) { q.RowInsert(sy, n); }); },
          py::arg("sy"), py::arg("count"))
      .def("RowDelete", [](Component& c, std::int32_t sy, std::int32_t n) { Run(c, [&](Qorvex& q) { q.RowDelete(sy, n); }); },
           py::arg("sy"), py::arg("count"))
      .def(
          "ColumnInsert",
          [](Component& c, std::int32_t sx, std::int32_t n) { Run(c, [&](Qorvex& q) { q.ColumnInsert(sx, n); }); },
          py::arg("sx"), py::arg("count"))
      .def(
          "ColumnDelete",
          [](Component& c, std::int32_t sx, std::int32_t n) { Run(c, [&](Qorvex& q) { q.ColumnDelete(sx, n); }); },
          py::arg("sx"), py::arg("count"))
      .def("Clear", [](Component& c) { Run(c, [](Qorvex& q) { q.Clear(); }); })
      .def("Copy", [](Component& c, std::string_view cell) { Run(c, [&](Qorvex& q) { q.Copy(cell); }); },
           py::arg("cell") = "")
      .def("Paste", [](Component& c) { Run(c, [](Qorvex& q) { q.Paste(); }); })
      .def("RowClear", [](Component& c, std::int32_t sy, std::int32_t n) { Run(c, [&](Qorvex& q) { q.RowClear(sy, n); }); },
           py::arg("sy"), py::arg("count"))
      .def("RowCopy", [](Component& c, std::int32_t sy, std::int32_t dy) { Run(c, [&](Qorvex& q) { q.RowCopy(sy, dy); }); },
           py::arg("sy"), py::arg("dy"))
      .def("RowPaste", [](Component& c, std::int32_t dy) { Run(c, [&](Qorvex& q) { q.RowPaste(dy); }); }, py::arg("dy"))
      .def(
          "RowCopyEx",
          [](Component& c, std::int32_t sheet, std::int32_t sy, std::int32_t dy, std::int32_t n) {
            Run(c, [&](Qorvex& q) { q.RowCopyEx(sheet, sy, dy, n); });
          },
          py::arg("sheetno"), py::arg("sy"), py::arg("dy"), py::arg("count"))
      .def(
          "ColumnClear",
          [](Component& c, std::int32_t sx, std::int32_t n) { Run(c, [&](Qorvex& q) { q.ColumnClear(sx, n); }); },
          py::arg("sx"), py::arg("count"))
      .def(
          "ColumnCopy",
          [](Component& c, std::int32_t sx, std::int32_t dx) { Run(c, [&](Qorvex& q) { q.ColumnCopy(sx, dx); }); },
          py::arg("sx"), py::arg("dx"))
      .def("ColumnPaste", [](Component& c, std::int32_t dx) { Run(c, [&](Qorvex& q) { q.ColumnPaste(dx); }); },
           py::arg("dx"));
}

void BindPaper(PyQorvex& cls) {
  // The height comes first here, and GetPaperSize without an argument returns the length first
  // too, while the Size that GetPaperSize returns for a paper code has its width first. Passing
  // values from one to the other by position swaps the sides.
  cls.def(
         "SetPaperSize",
         [](Component& c, double h, double w, std::string_view paper, std::string_view printer) {
           Run(c, [&](Qorvex& q) { q.SetPaperSize(h, w, paper, printer); });
         },
         py::arg("height"), py::arg("width"), py::arg("papername") = "", py::arg("printername") = "")
      .def(
          "GetPaperSize",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // The no-argument form returns a tuple with the paper's name; the form with a code,
              // bound next, returns a Size. Which one runs depends on the number of arguments
              // alone.
              std::int32_t length = 0, width = 0;
              std::string name;
              q.GetPaperSize(length, width, name);
              return std::make_tuple(length, width, name);
            });
          },
          "Returns (length, width, papername) stored with the current sheet.")
      .def(
          "GetPaperSize",
          [](Component& c, std::int32_t code) { return Run(c, [&](Qorvex& q) { return q.GetPaperSize(code); }); },
          py::arg("lPaperType"), "The Size of a paper code in tenths of a millimetre.")
      .def(
          "GetDevMode",
          [](Component& c, std::string_view printer) {
            return Run(c, [&](Qorvex& q) {
              // The handle and its copied settings travel together in one Python object. The copy
              // starts out empty and is filled on the next line when there is something to copy.
              PyDevModeHandle h{q.GetDevMode(printer), std::nullopt};
              // Copied now, while the handle still has its settings. A null handle must not be
              // dereferenced, and leaving the copy empty makes get() return None. ReleaseDevMode
              // later works on the handle inside the same Python object and leaves this copy
              // alone.
              if (h.handle) h.settings = *h.handle;
              return h;
            });
          },
          py::arg("strPrinterName"))
      .def(
          "ReleaseDevMode",
          [](Component& c, PyDevModeHandle& h) { Run(c, [&](Qorvex& q) { q.ReleaseDevMode(h.handle); }); },
          py::arg("hDevMode"))
      .def(
          "GetPaperCount",
          [](Component& c, std::string_view printer) {
            return Run(c, [&](Qorvex& q) { return q.GetPaperCount(printer); });
          },
          py::arg("strPrinterName"))
      .def(
          "GetPaperInfo",
          [](Component& c, std::string_view printer) {
            return Run(c, [&](Qorvex& q) {
              // Count and list are fetched in one Run, under one hold of the lock, so no other
              // thread's call on this object falls between them.
              const std::int32_t count = q.GetPaperCount(printer);
              // A negative count gives an empty vector; cast directly, -1 would ask for the
              // largest possible size.
              std::vector<PaperInfo> papers(static_cast<std::size_t>(std::max(count, 0)));
              // Skipped for a negative count, so the error number the first call may have left is
              // still there when Run checks it, and is not replaced by one from a second call.
              if (count >= 0) q.GetPaperInfo(printer, papers);
              return papers;
            });
          },
          py::arg("strPrinterName"), "Returns the printer's papers as a list of PaperInfo.");
}

void BindInspectionValues(py::module_& m) {
  using Summary = Qorvex::SheetSummary;
  // QV_FIELD builds &T::name from its second argument, and the local aliases let it take the
  // nested types of Qorvex by a short name. The Python names are the strings given here, not the
  // aliases.
  py::class_<Summary> s(m, "SheetSummary", "What the records of one sheet of a book opened for reading hold.");
  s.def(py::init<>());
  QV_FIELD(s, Summary, type); QV_FIELD(s, Summary, visibility); QV_FIELD(s, Summary, cells);
  QV_FIELD(s, Summary, formulas); QV_FIELD(s, Summary, drawings); QV_FIELD(s, Summary, pictures);
  QV_FIELD(s, Summary, firstRow); QV_FIELD(s, Summary, lastRow); QV_FIELD(s, Summary, firstCol);
  QV_FIELD(s, Summary, lastCol);
  using Name = Qorvex::DefinedName;
  py::class_<Name> n(m, "DefinedName", "One defined name of a book opened for reading.");
  n.def(py::init<>());
  QV_FIELD(n, Name, name); QV_FIELD(n, Name, sheet); QV_FIELD(n, Name, builtIn); QV_FIELD(n, Name, hidden);
  using Problem = Qorvex::BookProblem;
  py::class_<Problem> p(m, "BookProblem", "One fault CheckBook found.");
  p.def(py::init<>());
  QV_FIELD(p, Problem, sheet); QV_FIELD(p, Problem, offset); QV_FIELD(p, Problem, what);
}

void BindInspection(PyQorvex& cls) {
  cls.def("CodePage", [](Component& c) { return Run(c, [](Qorvex& q) { return q.CodePage(); }); },
          "The code page of a book opened for reading (0 without a CODEPAGE record).")
      .def(
          "GetSheetSummary",
          [](Component& c, std::int32_t sheetno) {
            return Run(c, [&](Qorvex& q) {
              Qorvex::SheetSummary summary;
              q.GetSheetSummary(sheetno, summary);
              return summary;
            });
          },
          py::arg("sheetno"), "Returns the SheetSummary of sheet sheetno.")
      .def(
          "GetDefinedNames",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // The vector is converted to a Python list of copies. Changing an entry, or the
              // list, has no effect on the book.
              std::vector<Qorvex::DefinedName> names;
              q.GetDefinedNames(names);
              return names;
            });
          },
          "Returns the defined names as a list of DefinedName.")
      .def(
          "CheckBook",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // Faults in the book are results and come back as list entries. An exception means
              // that the member itself left an error number, so an empty list and a raised error
              // say different things.
              std::vector<Qorvex::BookProblem> problems;
              q.CheckBook(problems);
              return problems;
            });
          },
          "Returns the faults found as a list of BookProblem (empty for a sound book).")
      .def("VarCount", [](Component& c, std::string_view name) { return Run(c, [&](Qorvex& q) { return q.VarCount(name); }); },
           py::arg("name"), "The number of cells of a template variable on the current sheet.")
      .def(
          "GetVarPos",
          [](Component& c, std::string_view name, std::int32_t index) {
            return Run(c, [&](Qorvex& q) {
              std::int32_t px = 0, py = 0;
              q.GetVarPos(name, index, px, py);
              return std::make_tuple(px, py);
            });
          },
          py::arg("name"), py::arg("index"), "Returns (px, py) of occurrence index of a variable.");
}

void BindPage(PyQorvex& cls) {
  cls.def(
         "PageMode",
         [](Component& c, std::int32_t mode, std::int32_t scale, std::int32_t orient, double hm, double fm) {
           Run(c, [&](Qorvex& q) { q.PageMode(mode, scale, orient, hm, fm); });
         },
         py::arg("pagemode"), py::arg("scale"), py::arg("orientation"), py::arg("headermargin"),
         py::arg("footermargin"))
      .def(
          "SetPageMode2",
          [](Component& c, std::int32_t orient, std::int32_t scale, std::int32_t paper, std::int32_t start) {
            Run(c, [&](Qorvex& q) { q.SetPageMode2(orient, scale, paper, start); });
          },
          py::arg("orientation"), py::arg("scale"), py::arg("papersize"), py::arg("pagestart"))
      .def(
          "SetMargin",
          [](Component& c, std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b) {
            Run(c, [&](Qorvex& q) { q.SetMargin(l, r, t, b); });
          },
          py::arg("left"), py::arg("right"), py::arg("top"), py::arg("bottom"))
      .def(
          "SetMargin2",
          [](Component& c, std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b, std::int32_t h,
             std::int32_t f) { Run(c, [&](Qorvex& q) { q.SetMargin2(l, r, t, b, h, f); }); },
          py::arg("left"), py::arg("right"), py::arg("top"), py::arg("bottom"), py::arg("header"), py::arg("footer"))
      .def(
          "SetSheetMode",
          [](Component& c, bool grid, bool bw, bool draft, bool head, std::int32_t comment, std::int32_t order) {
            Run(c, [&](Qorvex& q) { q.SetSheetMode(grid, bw, draft, head, comment, order); });
          },
          py::arg("gridline"), py::arg("blackwhite"), py::arg("draft"), py::arg("headno"), py::arg("comment"),
          py::arg("order"))
      .def(
          "GetMargin",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // A Rect is used to carry four edges. Its order is left, top, right, bottom, while
              // SetMargin takes left, right, top, bottom; the right margin is margin.width and the
              // bottom one margin.height, so the fields cannot be passed on in sequence.
              Rect margin;
              std::int32_t header = 0, footer = 0;
              q.GetMargin(margin, header, footer);
              return std::make_tuple(margin, header, footer);
            });
          },
          "Returns (margin, header, footer): margin.x left, y top, width right, height bottom.")
      .def(
          "GetPageMode2",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // The order of this result is not that of SetPageMode2, which takes orientation,
              // scale, paper size and first page. Pick the items by meaning when settings are
              // copied from one sheet to another.
              std::int32_t size = 0, scale = 0, orient = 0, resolution = 0;
              q.GetPageMode2(size, scale, orient, resolution);
              return std::make_tuple(size, scale, orient, resolution);
            });
          },
          "Returns (pagesize, scale, orientation, resolution).")
      .def(
          "GetSheetMode",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t order = 0, center = 0;
              q.GetSheetMode(order, center);
              return std::make_tuple(order, center);
            });
          },
          "Returns (order, center).")
      .def(
          "GetBreakCnt",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              // The two counts are what GetVBreak and GetHBreak expect as their argument, vertical
              // first.
              std::int32_t v = 0, h = 0;
              q.GetBreakCnt(v, h);
              return std::make_tuple(v, h);
            });
          },
          "Returns (vcount, hcount).")
      .def(
          "GetVBreak",
          [](Component& c, std::int32_t count) {
            return Run(
                c,
                [&](Qorvex& q) {
                  // The entries start at 0 and the list always has Room(count) of them, whatever
                  // the member fills. A count of 0 from GetBreakCnt therefore gives an empty list.
                  // errNoData is let through below, so a sheet without breaks does not raise.
                  std::vector<std::int32_t> at(Room(count));
                  q.GetVBreak(at, count);
                  return at;
                },
                errNoData);
          },
          py::arg("vcount"), "Returns the columns with a break before them (the first vcount).")
      .def(
          "GetHBreak",
          [](Component& c, std::int32_t count) {
            return Run(
                c,
                [&](Qorvex& q) {
                  // Works as GetVBreak does, for rows: zeroed entries, the count passed on
                  // unclamped, and errNoData not raised.
                  std::vector<std::int32_t> at(Room(count));
                  q.GetHBreak(at, count);
                  return at;
                },
                errNoData);
          },
          py::arg("hcount"), "Returns the rows with a break before them (the first hcount).");
}

void BindDrawings(PyQorvex& cls) {
  cls.def(
         "GetShapeCnt",
         [](Component& c) {
           return Run(c, [](Qorvex& q) {
             // pos starts at -1 and not at 0, so a position the member did not set differs from
             // the offset 0.
             std::int32_t count = 0, pos = -1;
             q.GetShapeCnt(count, pos);
             return std::make_tuple(count, pos);
           });
         },
         "Returns (count, pos).")
      .def(
          "GetShapeType",
          [](Component& c, std::int32_t pos) {
            return Run(c, [&](Qorvex& q) {
              // pos goes in and comes out: the member moves it on in the lambda's own copy and the
              // tuple returns it. A Python int cannot change in place, so a loop has to write
              // type, pos = book.GetShapeType(pos), or it reads the same object again.
              std::int32_t type = -1;
              q.GetShapeType(type, pos);
              return std::make_tuple(type, pos);
            });
          },
          py::arg("pos"), "Returns (typeshape, pos of the next object).")
      .def(
          "GetShapeData",
          [](Component& c, std::int32_t pos, std::int32_t count) {
            return Run(
                c,
                [&](Qorvex& q) {
                  // At least one entry even for a count of 0 or below, because data[0] and at[0]
                  // are read further down. The member still receives the count the caller gave.
                  std::vector<ShapeData> data(std::max<std::size_t>(Room(count), 1));
                  // Sized from data, so the two arrays the member fills side by side have the same
                  // length.
                  std::vector<ShapePos> at(data.size());
                  q.GetShapeData(pos, count, data, at);
                  // One shape is returned whatever the count was. With errNoData let through, a
                  // position without a shape gives these first entries as they were constructed.
                  return std::make_tuple(data[0], at[0]);
                },
                errNoData);
          },
          py::arg("pos"), py::arg("count") = 1, "Returns (ShapeData, ShapePos) of the shape at pos.")
      .def(
          "GetTextBox",
          [](Component& c, std::int32_t p1, std::int32_t p2) {
            return Run(c, [&](Qorvex& q) {
              TextBox box;
              // Turns the member's bool into a value or None, so that Python does not receive a
              // box whose fields were never filled. Both branches need the optional type for the
              // conditional to compile.
              return q.GetTextBox(p1, p2, box) ? std::optional<TextBox>(box) : std::nullopt;
            });
          },
          py::arg("pos1"), py::arg("pos2"), "Returns the TextBox, or None when no text stands there.")
      .def(
          "GetTextData",
          [](Component& c, std::int32_t pos, std::int32_t textcount, std::int32_t count) {
            return Run(c, [&](Qorvex& q) {
              TextData data;
              q.GetTextData(pos, data, textcount, count);
              return data;
            });
          },
          py::arg("pos"), py::arg("textcount"), py::arg("count"), "Returns the TextData at pos.");
}

void BindDevices(PyQorvex& cls) {
  cls.def(
         "FontHeight",
         [](Component& c, std::string_view name, std::int32_t point) {
           return Run(c, [&](Qorvex& q) {
             // The member delivers its result through the last parameter, so it is collected in a
             // local and returned as the plain value.
             std::int32_t height = 0;
             q.FontHeight(name, point, height);
             return height;
           });
         },
         py::arg("fontname"), py::arg("point"), "Returns height.")
      .def(
          "CharWidth",
          [](Component& c, DeviceContext hdc, std::int32_t cy, std::string_view name, double point) {
            return Run(c, [&](Qorvex& q) {
              std::int32_t width = 0;
              q.CharWidth(hdc, cy, name, point, width);
              return width;
            });
          },
          py::arg("hDC"), py::arg("cyDpi"), py::arg("fontname"), py::arg("point"), "Returns width.")
      .def(
          "GetTextSize",
          [](Component& c, DeviceContext hdc, const FontHandle& font, std::string_view text, std::int32_t count) {
            return Run(c, [&](Qorvex& q) { return q.GetTextSize(hdc, font, text, count); });
          },
          py::arg("hDC"), py::arg("hobj"), py::arg("str"), py::arg("count"))
      .def("DeleteFont", [](Component& c, FontHandle& font) { Run(c, [&](Qorvex& q) { q.DeleteFont(font); }); },
           py::arg("hfont"), "Releases the handle's font (the handle holds none afterwards).")
      .def(
          "SetClipboard",
          [](Component& c, WindowHandle w, const Image& img) {
            return Run(c, [&](Qorvex& q) { return q.SetClipboard(w, img); });
          },
          py::arg("hWnd"), py::arg("img"))
      .def(
          "DrawMetafile",
          [](Component& c, Graphics& g, const Metafile& mf, Rect draw, Point org, Rect region) {
            // Run is used and not Free, because g may be a Python subclass of Graphics whose
            // methods are called while the metafile is played. If such a method calls a member of
            // this same component, Call refuses it with a RuntimeError; calls on other components
            // go through.
            Run(c, [&](Qorvex& q) { q.DrawMetafile(g, mf, draw, org, region); });
          },
          py::arg("g"), py::arg("mf"), py::arg("rcDraw"), py::arg("ptWindowOrg"), py::arg("rcRegion"));
}

void BindWorkFile(PyQorvex& cls) {
  // The Write and Read members below come in pairs, with the record's fields in the same order on
  // both sides. A read returns the member's own result first and then the fields. The transfers do
  // not raise for a failed move, so the caller has to look at that first item before using the
  // rest.
  cls.def(
         "OpenWorkFile",
         [](Component& c, std::string_view name) { return Run(c, [&](Qorvex& q) { return q.OpenWorkFile(name); }); },
         py::arg("strFileName"))
      .def("CloseWorkFile", [](Component& c) { Run(c, [](Qorvex& q) { q.CloseWorkFile(); }); })
      .def(
          "Seek",
          [](Component& c, std::int32_t off, std::uint32_t mode) { return Run(c, [&](Qorvex& q) { return q.Seek(off, mode); }); },
          py::arg("off"), py::arg("mode"))
      .def("Write", [](Component& c, std::int32_t v) { return Run(c, [&](Qorvex& q) { return q.Write(v); }); },
           py::arg("nData"))
      .def(
          "Read",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t v = 0;
              // The read is done in a statement of its own. Written inside make_tuple next to v,
              // the order of evaluation would be open, and v could be copied before it was filled.
              // The other Read members keep to this form for the same reason.
              const std::int32_t n = q.Read(v);
              return std::make_tuple(n, v);
            });
          },
          "Returns (bytes moved, pData).")
      .def(
          "WriteCanvasBase",
          [](Component& c, std::int32_t t, std::int32_t n, std::int32_t last) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasBase(t, n, last); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("nLast"))
      .def(
          "ReadCanvasBase",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, last = 0;
              // All three fields have a starting value, so a read that moves nothing still returns
              // defined numbers; the count in front is what tells them from real data.
              const std::int32_t moved = q.ReadCanvasBase(t, n, last);
              return std::make_tuple(moved, t, n, last);
            });
          },
          "Returns (bytes moved, nType, nNext, nLast).")
      .def(
          "WriteCanvasMoveTo",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, std::int32_t arrow) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasMoveTo(t, n, p, arrow); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("nArrow"))
      .def(
          "ReadCanvasMoveTo",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, arrow = 0;
              Point p;
              // Composite fields such as Point are filled in place and copied into the tuple, so
              // each read gives Python new objects.
              const std::int32_t moved = q.ReadCanvasMoveTo(t, n, p, arrow);
              return std::make_tuple(moved, t, n, p, arrow);
            });
          },
          "Returns (bytes moved, nType, nNext, point, nArrow).")
      .def(
          "WriteCanvasLineTo",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, std::int32_t arrow, std::int32_t style,
             std::int32_t weight, Color fore, Color back) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasLineTo(t, n, p, arrow, style, weight, fore, back); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("nArrow"), py::arg("nStyle"),
          py::arg("nWeight"), py::arg("clrFore"), py::arg("clrBack"))
      .def(
          "ReadCanvasLineTo",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, arrow = 0, style = 0, weight = 0;
              Point p;
              Color fore, back;
              const std::int32_t moved = q.ReadCanvasLineTo(t, n, p, arrow, style, weight, fore, back);
              return std::make_tuple(moved, t, n, p, arrow, style, weight, fore, back);
            });
          },
          "Returns (bytes moved, nType, nNext, point, nArrow, nStyle, nWeight, clrFore, clrBack).")
      .def(
          "WriteCanvasFillColor",
          [](Component& c, std::int32_t t, std::int32_t n, Color color, bool translucence) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasFillColor(t, n, color, translucence); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("color"), py::arg("bTranslucence"))
      .def(
          "ReadCanvasFillColor",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0;
              Color color;
              bool translucence = false;
              const std::int32_t moved = q.ReadCanvasFillColor(t, n, color, translucence);
              return std::make_tuple(moved, t, n, color, translucence);
            });
          },
          "Returns (bytes moved, nType, nNext, color, bTranslucence).")
      .def(
          "WriteCanvasFillPattern",
          [](Component& c, std::int32_t t, std::int32_t n, std::int32_t pattern, Color fore, Color back) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasFillPattern(t, n, pattern, fore, back); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("nPattern"), py::arg("clrFore"), py::arg("clrBack"))
      .def(
          "ReadCanvasFillPattern",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, pattern = 0;
              Color fore, back;
              const std::int32_t moved = q.ReadCanvasFillPattern(t, n, pattern, fore, back);
              return std::make_tuple(moved, t, n, pattern, fore, back);
            });
          },
          "Returns (bytes moved, nType, nNext, nPattern, clrFore, clrBack).")
      .def(
          "WriteCanvasFillTexture",
          [](Component& c, std::int32_t t, std::int32_t n, std::int32_t texture) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasFillTexture(t, n, texture); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("nTexture"))
      .def(
          "ReadCanvasFillTexture",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, texture = 0;
              const std::int32_t moved = q.ReadCanvasFillTexture(t, n, texture);
              return std::make_tuple(moved, t, n, texture);
            });
          },
          "Returns (bytes moved, nType, nNext, nTexture).")
      .def(
          "WriteCanvasFillGradation",
          [](Component& c, std::int32_t t, std::int32_t n, std::int32_t t2, Color c1, Color c2) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasFillGradation(t, n, t2, c1, c2); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("nType2"), py::arg("clr1"), py::arg("clr2"))
      .def(
          "ReadCanvasFillGradation",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, t2 = 0;
              Color c1, c2;
              const std::int32_t moved = q.ReadCanvasFillGradation(t, n, t2, c1, c2);
              return std::make_tuple(moved, t, n, t2, c1, c2);
            });
          },
          "Returns (bytes moved, nType, nNext, nType2, clr1, clr2).")
      .def(
          "WriteCanvasTextRect",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, Size s, std::int32_t horz, std::int32_t vert,
             std::int32_t orient, std::int32_t fit) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasTextRect(t, n, p, s, horz, vert, orient, fit); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("size"), py::arg("nHorz"), py::arg("nVert"),
          py::arg("nOrientation"), py::arg("nFit"))
      .def(
          "ReadCanvasTextRect",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, horz = 0, vert = 0, orient = 0, fit = 0;
              Point p;
              Size s;
              const std::int32_t moved = q.ReadCanvasTextRect(t, n, p, s, horz, vert, orient, fit);
              return std::make_tuple(moved, t, n, p, s, horz, vert, orient, fit);
            });
          },
          "Returns (bytes moved, nType, nNext, point, size, nHorz, nVert, nOrientation, nFit).")
      .def(
          "WriteCanvasShape",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, Size s, std::int32_t shape, std::int32_t style,
             std::int32_t weight, Color fore, Color back, std::int32_t angle, std::int32_t point) {
            return Run(c, [&](Qorvex& q) {
              return q.WriteCanvasShape(t, n, p, s, shape, style, weight, fore, back, angle, point);
            });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("size"), py::arg("nShapeType"),
          py::arg("nLineStyle"), py::arg("nLineWeight"), py::arg("clrLineFore"), py::arg("clrLineBack"),
          py::arg("nAngle"), py::arg("nPoint"))
      .def(
          "ReadCanvasShape",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, shape = 0, style = 0, weight = 0, angle = 0, point = 0;
              Point p;
              Size s;
              Color fore, back;
              const std::int32_t moved = q.ReadCanvasShape(t, n, p, s, shape, style, weight, fore, back, angle, point);
              return std::make_tuple(moved, t, n, p, s, shape, style, weight, fore, back, angle, point);
            });
          },
          "Returns (bytes moved, nType, nNext, point, size, nShapeType, nLineStyle, nLineWeight, clrLineFore, "
          "clrLineBack, nAngle, nPoint).")
      .def(
          "WriteCanvasTextOut",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, std::string_view font, double point,
             std::int32_t style, std::int32_t under, Color color, std::string_view text) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasTextOut(t, n, p, font, point, style, under, color, text); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("strFontName"), py::arg("dblFontPoint"),
          py::arg("nFontStyle"), py::arg("nUnderLine"), py::arg("color"), py::arg("strText"))
      .def(
          "ReadCanvasTextOut",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, style = 0, under = 0;
              Point p;
              std::string font, text;
              double point = 0.0;
              Color color;
              // This record has a point between nNext and the font name, while the TextOut2 record
              // below has none. The two tuples differ in length, and a record has to be read with
              // the member that matches the one that wrote it.
              const std::int32_t moved = q.ReadCanvasTextOut(t, n, p, font, point, style, under, color, text);
              return std::make_tuple(moved, t, n, p, font, point, style, under, color, text);
            });
          },
          "Returns (bytes moved, nType, nNext, point, strFontName, dblFontPoint, nFontStyle, nUnderLine, color, "
          "strText).")
      .def(
          "WriteCanvasTextOut2",
          [](Component& c, std::int32_t t, std::int32_t n, std::string_view font, double point, std::int32_t style,
             std::int32_t under, Color color, std::string_view text) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasTextOut2(t, n, font, point, style, under, color, text); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("strFontName"), py::arg("dblFontPoint"), py::arg("nFontStyle"),
          py::arg("nUnderLine"), py::arg("color"), py::arg("strText"))
      .def(
          "ReadCanvasTextOut2",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, style = 0, under = 0;
              std::string font, text;
              double point = 0.0;
              Color color;
              const std::int32_t moved = q.ReadCanvasTextOut2(t, n, font, point, style, under, color, text);
              return std::make_tuple(moved, t, n, font, point, style, under, color, text);
            });
          },
          "Returns (bytes moved, nType, nNext, strFontName, dblFontPoint, nFontStyle, nUnderLine, color, strText).")
      .def(
          "WriteCanvasImage",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, Size s, std::int32_t pos, bool bottom,
             std::int32_t rx, std::int32_t ry, const Image& img) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasImage(t, n, p, s, pos, bottom, rx, ry, img); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("size"), py::arg("nPos"), py::arg("bBottom"),
          py::arg("nRepeatX"), py::arg("nRepeatY"), py::arg("imgDraw"))
      .def(
          "WriteCanvasMetafile",
          [](Component& c, std::int32_t t, std::int32_t n, Point p, Size s, std::int32_t pos, bool bottom,
             std::int32_t rx, std::int32_t ry, const Metafile& mf) {
            return Run(c, [&](Qorvex& q) { return q.WriteCanvasMetafile(t, n, p, s, pos, bottom, rx, ry, mf); });
          },
          py::arg("nType"), py::arg("nNext"), py::arg("point"), py::arg("size"), py::arg("nPos"), py::arg("bBottom"),
          py::arg("nRepeatX"), py::arg("nRepeatY"), py::arg("mfDraw"))
      .def(
          "ReadCanvasImage",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::int32_t t = 0, n = 0, pos = 0, rx = 0, ry = 0;
              Point p;
              Size s;
              bool bottom = false;
              // The first item is a Metafile here and not a number of bytes, so the test for
              // success is its truth value: a null metafile is False in Python.
              Metafile mf = q.ReadCanvasImage(t, n, p, s, pos, bottom, rx, ry);
              return std::make_tuple(mf, t, n, p, s, pos, bottom, rx, ry);
            });
          },
          "Returns (metafile, nType, nNext, point, size, nPos, bBottom, nRepeatX, nRepeatY).")
      .def(
          "WriteCellAttr",
          [](Component& c, const CellAttr& a) { return Run(c, [&](Qorvex& q) { return q.WriteCellAttr(a); }); },
          py::arg("attr"))
      .def(
          "ReadCellAttr",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              CellAttr a;
              // The attributes are read into a new CellAttr and returned after the count, so a
              // caller may change them and pass them to WriteCellAttr without touching earlier
              // results.
              const std::int32_t moved = q.ReadCellAttr(a);
              return std::make_tuple(moved, a);
            });
          },
          "Returns (bytes moved, attr).")
      .def(
          "WriteFontInfo",
          [](Component& c, std::string_view name, double point, std::int32_t color, std::int32_t style,
             std::int32_t uline) { return Run(c, [&](Qorvex& q) { return q.WriteFontInfo(name, point, color, style, uline); }); },
          py::arg("fontname"), py::arg("point"), py::arg("color"), py::arg("style"), py::arg("uline"))
      .def(
          "ReadFontInfo",
          [](Component& c) {
            return Run(c, [](Qorvex& q) {
              std::string name;
              double point = 0.0;
              std::int32_t color = 0, style = 0, uline = 0;
              // Unlike most transfers this one answers 1 or 0 and not a byte count, so compare it
              // with 0 and not with a record size.
              const std::int32_t moved = q.ReadFontInfo(name, point, color, style, uline);
              return std::make_tuple(moved, name, point, color, style, uline);
            });
          },
          "Returns (1 or 0, fontname, point, color, style, uline).")
      .def(
          "WriteTextInfo",
          [](Component& c, const std::vector<TextInfo>& items, std::int32_t count) {
            // The list and the count go to the member separately, so a count below the list's
            // length is how a caller writes only part of it. The items are copies made when the
            // arguments were converted.
            return Run(c, [&](Qorvex& q) { return q.WriteTextInfo(items, count); });
          },
          py::arg("textinfo"), py::arg("count"))
      .def("GetTextInfoCount", [](Component& c) { return Run(c, [](Qorvex& q) { return q.GetTextInfoCount(); }); })
      .def(
          "ReadTextInfo",
          [](Component& c, std::int32_t count) {
            return Run(c, [&](Qorvex& q) {
              // The returned list has Room(count) entries even when fewer are read, and the unread
              // ones keep their constructed values. GetTextInfoCount gives a number that fits as
              // the argument.
              std::vector<TextInfo> items(Room(count));
              const std::int32_t moved = q.ReadTextInfo(items, count);
              return std::make_tuple(moved, items);
            });
          },
          py::arg("count"), "Returns (1 or 0, list of TextInfo).")
      .def(
          "WriteObjectData",
          [](Component& c, std::int32_t pos, std::int32_t w, std::int32_t h, bool ole) {
            return Run(
                c,
                [&](Qorvex& q) {
                  std::int32_t offset = -1;
                  q.WriteObjectData(pos, w, h, ole, offset);
                  // The number is read here, before Run looks at it, to tell an offset from no
                  // offset. errNoData then passes as soft and Python gets None; any other number
                  // makes Run raise and the empty optional is dropped.
                  return q.ErrorNo() == errNoError ? std::optional<std::int32_t>(offset) : std::nullopt;
                },
                errNoData);
          },
          py::arg("pos"), py::arg("width"), py::arg("height"), py::arg("oleflg"),
          "Returns pOffset, or None when there is no object to draw (ErrorNo() errNoData).")
      .def("ReadObjectData", [](Component& c) { return Run(c, [](Qorvex& q) { return q.ReadObjectData(); }); });
}


// ---- The cell loop's members without the general dispatcher -------------------
//
// Pos, Cell, Str, Long, Double and Value are what a loop over cells calls
// per cell, and the general call machinery costs several times the member
// itself. Their plain positional forms are taken here directly; any other
// call (keywords, other types, other counts) goes to the bound overloads,
// kept under the name with a leading "_", so that behaviour and messages
// stay the same.

// The bound overloads of member name, called with self and the arguments.
PyObject* General(const char* name, PyObject* self, PyObject* const* args, std::size_t nargs, PyObject* kwnames) {
  // Room for self and seven more values, counting positional and keyword arguments together. The
  // entries are borrowed references, which is enough because the caller holds its arguments until
  // this call returns.
  PyObject* all[8];
  const std::size_t nkw = kwnames == nullptr ? 0 : static_cast<std::size_t>(PyTuple_GET_SIZE(kwnames));
  if (nargs + nkw + 1 > std::size(all)) {
    // name + 1 skips the leading underscore, so the message speaks of Pos and not of _Pos.
    PyErr_Format(PyExc_TypeError, "%s: too many arguments", name + 1);
    return nullptr;
  }
  all[0] = self;
  // In the vectorcall layout the keyword values follow the positional ones in the same array and
  // kwnames holds just their names. Both parts are copied, or keywords would arrive without
  // values.
  for (std::size_t i = 0; i < nargs + nkw; ++i) all[i + 1] = args[i];
  py::str method(name);
  // The count covers self and the positional arguments but not the keywords, which Python takes
  // from kwnames. The offset flag tells Python that it may overwrite the first entry for a moment,
  // which is allowed because the array is local. A failed call returns null with its error set,
  // and Direct passes that on.
  return PyObject_VectorcallMethod(method.ptr(), all, (nargs + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames);
}

// The helpers Int32Of, DoubleOf and TextOf answer false with no Python error set. The Plain
// functions turn that into "not taken here", and the bound overload then converts the value or
// raises its usual message.
bool Int32Of(PyObject* o, std::int32_t& v) {
  if (!PyLong_Check(o)) return false;
  int overflow = 0;
  const long long x = PyLong_AsLongLongAndOverflow(o, &overflow);
  // 3000000000 fits a long long but not 32 bits and is refused here, so it is never cut down to a
  // wrong number. The bound overload then reports it.
  if (overflow != 0 || x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()) {
    PyErr_Clear();
    return false;
  }
  v = static_cast<std::int32_t>(x);
  return true;
}

bool DoubleOf(PyObject* o, double& v) {
  // An int is taken as well as a float, so Double(5) stays on the direct path. Other objects that
  // could convert, such as those with __float__, are left to the bound overload.
  if (!PyFloat_Check(o) && !PyLong_Check(o)) return false;
  v = PyFloat_AsDouble(o);
  // -1.0 is also a valid cell value, so the pending error is what marks a failure. An int too
  // large for a double sets an OverflowError, which is cleared because the bound overload will
  // judge the value again.
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return true;
}

bool TextOf(PyObject* o, std::string_view& v) {
  if (!PyUnicode_Check(o)) return false;
  Py_ssize_t size = 0;
  // The view points at the UTF-8 text kept inside the str object and is valid as long as that
  // object lives, here until the member call ends. It must not be stored beyond that. Anything
  // that is not a str, bytes included, was sent to the bound overload above.
  const char* text = PyUnicode_AsUTF8AndSize(o, &size);
  // A str with a lone surrogate has no UTF-8 form. The error is cleared and the bound overload
  // decides what to report.
  if (text == nullptr) {
    PyErr_Clear();
    return false;
  }
  v = std::string_view(text, static_cast<std::size_t>(size));
  return true;
}

// self arrives as a borrowed reference and a result must be a new one. Without the increment the
// caller's release would take away a reference it still counts on.
PyObject* Same(PyObject* self) {
  Py_INCREF(self);
  return self;
}

// The plain form of a member: nullptr for "not taken here" (without an error
// set), else the result.
using Plain = PyObject* (*)(PyObject* self, Component& c, PyObject* const* args, std::size_t nargs);

PyObject* PlainPos(PyObject* self, Component& c, PyObject* const* args, std::size_t nargs) {
  std::int32_t v[4];
  // The count is tested first, since v has room for four values. Three arguments match neither
  // form and go to the bound overloads, which raise the usual TypeError.
  if (nargs != 2 && nargs != 4) return nullptr;
  // All arguments are converted before the component is touched. A null return is followed by a
  // second attempt through the bound overload, so it must never come after a member call, or the
  // call would be made twice.
  for (std::size_t i = 0; i < nargs; ++i)
    if (!Int32Of(args[i], v[i])) return nullptr;
  if (nargs == 2) {
    Run(c, [&](Qorvex& q) { q.Pos(v[0], v[1]); });
  } else {
    Run(c, [&](Qorvex& q) { q.Pos(v[0], v[1], v[2], v[3]); });
  }
  return Same(self);
}

PyObject* PlainCell(PyObject* self, Component& c, PyObject* const* args, std::size_t nargs) {
  std::string_view cell;
  std::int32_t cx = 0, cy = 0;
  // The count stands first in the condition, so args[0] is not read when there are no arguments.
  if ((nargs != 1 && nargs != 3) || !TextOf(args[0], cell)) return nullptr;
  if (nargs == 3 && (!Int32Of(args[1], cx) || !Int32Of(args[2], cy))) return nullptr;
  // With a single argument cx and cy are still 0 and are passed as such, so both forms go through
  // this one call.
  Run(c, [&](Qorvex& q) { q.Cell(cell, cx, cy); });
  return Same(self);
}

PyObject* PlainStr(PyObject*, Component& c, PyObject* const* args, std::size_t nargs) {
  if (nargs == 0) {
    const std::string text = Run(c, [](Qorvex& q) { return q.Str(); });
    // Decoded with its length, so a zero character inside the text does not end it. Text that is
    // not valid UTF-8 gives null with a UnicodeDecodeError set; Direct tells this from "not taken
    // here" by the pending error and does not try the read again.
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  }
  std::string_view text;
  if (nargs != 1 || !TextOf(args[0], text)) return nullptr;
  Run(c, [&](Qorvex& q) { q.Str(text); });
  Py_RETURN_NONE;
}

PyObject* PlainLong(PyObject*, Component& c, PyObject* const* args, std::size_t nargs) {
  // The conversion to a Python int happens after Run has returned, so the component's lock is
  // already free. An error number has thrown by then and no value is made.
  if (nargs == 0) return PyLong_FromLong(Run(c, [](Qorvex& q) { return q.Long(); }));
  std::int32_t v = 0;
  if (nargs != 1 || !Int32Of(args[0], v)) return nullptr;
  Run(c, [&](Qorvex& q) { q.Long(v); });
  Py_RETURN_NONE;
}

PyObject* PlainDouble(PyObject*, Component& c, PyObject* const* args, std::size_t nargs) {
  // Mirrors PlainLong; writing accepts a float or an int through DoubleOf.
  if (nargs == 0) return PyFloat_FromDouble(Run(c, [](Qorvex& q) { return q.Double(); }));
  double v = 0.0;
  if (nargs != 1 || !DoubleOf(args[0], v)) return nullptr;
  Run(c, [&](Qorvex& q) { q.Double(v); });
  Py_RETURN_NONE;
}

PyObject* PlainValue(PyObject*, Component& c, PyObject* const* args, std::size_t nargs) {
  // release() gives up the object's reference without decrementing it, because the function's
  // result must be a reference that the caller owns.
  if (nargs == 0) return VariantToPython(Run(c, [](Qorvex& q) { return q.Value(); })).release().ptr();
  if (nargs != 1) return nullptr;
  // No type is sent back to the bound overload here: that one uses VariantOf as well and would end
  // the same way. The TypeError for an unsupported value is thrown and Direct turns it into the
  // Python error.
  const Variant value = VariantOf(args[0]);
  Run(c, [&](Qorvex& q) { q.Value(value); });
  Py_RETURN_NONE;
}

// Python calls this entry directly, without pybind11's dispatcher, so it does the dispatcher's
// part itself: it finds the Component behind self, tries the plain form, falls back to the bound
// overloads under the name in general, and turns every standard exception into a Python error. A
// C++ exception must not pass into Python's C code.
template <Plain plain>
PyObject* Direct(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, const char* general) {
  const auto nargs = static_cast<std::size_t>(PyVectorcall_NARGS(nargsf));
  try {
    // The plain forms know positions alone, so a call with keywords goes straight to the bound
    // overloads, which know the argument names.
    if (kwnames == nullptr || PyTuple_GET_SIZE(kwnames) == 0) {
      Component* c = nullptr;
      try {
        // A self that cannot be cast leaves c null, and the bound overload is then asked, so the
        // message is the usual one. The cast does not copy; c points at the component inside the
        // Python object.
        c = py::handle(self).cast<Component*>();
      } catch (const py::cast_error&) {
      }
      if (c != nullptr) {
        // Three outcomes: a result is returned; null with an error set is returned as that error;
        // null without an error means the form was not taken and General gets the call. Testing
        // the result alone would try a failed call a second time.
        if (PyObject* result = plain(self, *c, args, nargs); result != nullptr || PyErr_Occurred()) return result;
      }
    }
    return General(general, self, args, nargs, kwnames);
  } catch (py::error_already_set& e) {
    // Handlers for the special types come before std::exception, since pybind11's exceptions
    // derive from it and would otherwise all turn into RuntimeError. This one carries a Python
    // error already made, such as the QorvexError from Raise, and sets it again unchanged.
    e.restore();
  } catch (const py::builtin_exception& e) {
    // pybind11's own exception types, such as the type_error thrown by VariantOf, each set the
    // matching Python exception.
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    // Takes in the runtime_error that Call throws for a nested call, which so becomes a
    // RuntimeError just as it does through the bound members.
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  // Reached after a handler has set the Python error; null is how a C function tells Python to
  // look for it.
  return nullptr;
}

// Makes one method table entry: for Pos it pairs PlainPos with the fallback name "_Pos". The plus
// sign turns the lambda into a function pointer, and the cast by way of void (*)() avoids compiler
// warnings about unlike function types. The flags promise Python the four-parameter signature used
// here, so the two must be changed together. The documentation is left null and filled in by
// BindDirect.
#define QV_DIRECT(name)                                                                               \
  {#name,                                                                                             \
   reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(                                        \
       +[](PyObject* self, PyObject* const* args, Py_ssize_t n, PyObject* kw) {                        \
         return Direct<Plain##name>(self, args, n, kw, "_" #name);                                    \
       })),                                                                                           \
   METH_FASTCALL | METH_KEYWORDS, nullptr}

// Moves each bound member to "_name" and puts the direct one in its place,
// with the bound member's documentation.
void BindDirect(PyQorvex& cls) {
  // Static because a method descriptor keeps a pointer to its definition and does not copy it: the
  // table must live as long as the class does.
  static PyMethodDef defs[] = {QV_DIRECT(Pos), QV_DIRECT(Cell), QV_DIRECT(Str),
                               QV_DIRECT(Long), QV_DIRECT(Double), QV_DIRECT(Value)};
  // Also static, since ml_doc points into these strings. Their number is fixed from the table, so
  // they are never moved to another address.
  static std::string docs[std::size(defs)];
  for (std::size_t i = 0; i < std::size(defs); ++i) {
    PyMethodDef& def = defs[i];
    // Takes what stands under the name now, the complete set of overloads. It must be read before
    // the name is replaced, and an overload bound after this function has run would not be part of
    // it.
    py::object bound = cls.attr(def.ml_name);
    std::string hidden = "_";
    hidden += def.ml_name;
    // General looks this name up on self at each fallback, so it has to match the string that
    // QV_DIRECT builds. Because the lookup goes through the object, a Python subclass finds it
    // too.
    py::setattr(cls, hidden.c_str(), bound);
    // pybind11's text lists the signatures of all overloads. It is copied because the direct
    // method has no signature of its own to show.
    docs[i] = py::str(bound.attr("__doc__")).cast<std::string>();
    def.ml_doc = docs[i].c_str();
    // The descriptor behaves as a method of the class: it binds to the instance and lets Python
    // check that self is a Qorvex before Direct runs. It comes back as a new reference, which is
    // stolen below after the test for null.
    PyObject* method = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(cls.ptr()), &def);
    if (method == nullptr) throw py::error_already_set();
    py::setattr(cls, def.ml_name, py::reinterpret_steal<py::object>(method));
  }
}
}  // namespace

PYBIND11_MODULE(_qorvex, m) {
  // Fills the PyDateTimeAPI pointer for this source file. The date checks and constructors above
  // go through that pointer, so it has to be set before any of them can run.
  PyDateTime_IMPORT;
  // The macro reports failure by leaving the pointer null with a Python error set; passing that
  // error on makes the import of the module fail at once, and not the first use of a date.
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();
  m.doc() = "Writer and reader of BIFF5 / BIFF8 .xls workbooks.";

  // First among the value types: a default argument is turned into a Python object while it is
  // being bound, and BindPictures uses a Color as one. The value types as a whole precede the
  // class, so that the signatures in its documentation show their Python names.
  BindGeometry(m);
  BindCellAttr(m);
  BindFonts(m);
  BindPrinting(m);
  BindDrawingValues(m);
  BindPictures(m);
  BindDateTime(m);
  BindInspectionValues(m);
  // Bound without a constructor, so Python code gets such an object from GetDevMode and cannot
  // make one. get() returns the copied settings and not those behind the handle.
  py::class_<PyDevModeHandle>(m, "DevModeHandle", "The settings GetDevMode fetched (a copy that stays valid).")
      .def("__bool__", [](const PyDevModeHandle& h) { return static_cast<bool>(h.handle); })
      .def("get", [](const PyDevModeHandle& h) { return h.settings; }, "The DevMode, or None for a null handle.");
  // The leading underscore marks it as meant for the package, which builds the public enumerations
  // from this table.
  m.def("_enumerations", &EnumerationTable);

  // Registers the class with its documentation alone; the Bind functions below add the members
  // group by group to this one object. Overloads of one name are tried in the order in which they
  // are added.
  PyQorvex cls(m, "Qorvex",
               "One component: a work book of its own and any number of further books.\n\n"
               "Members keep the names of the C++ class. Output parameters are returned: one as it is, several "
               "as a tuple in their order, after the member's own result where it has one. A member that leaves "
               "an error number raises QorvexError(number, message); answers callers poll do not raise "
               "(VarCheck gives False, GetVBreak/GetHBreak of no breaks a list, GetShapeData of no shape its "
               "zero fields, WriteObjectData without an object None, GetCurrentPos of a variable its position), "
               "and ErrorNo()/ErrorMessage() tell what the last call left. Calls on one object are serialised; "
               "opening, reading and closing books release the GIL. As a context manager the work book is "
               "written when the block ends normally and discarded when it ends by an exception.");
  BindSessions(cls);
  BindInspection(cls);
  BindSheets(cls);
  BindCursor(cls);
  BindValues(cls);
  BindFormulas(cls);
  BindFormats(cls);
  BindReadBack(cls);
  BindHeaderFooter(cls);
  BindRowsAndBlocks(cls);
  BindPaper(cls);
  BindPage(cls);
  BindDrawings(cls);
  BindDevices(cls);
  BindWorkFile(cls);
  // Has to stay last. It replaces members that BindCursor and BindValues have bound, and it copies
  // their documentation, so these must be complete when it runs.
  BindDirect(cls);
}
