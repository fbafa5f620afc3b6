#include <qorvex/qorvex.h>

namespace QorvexR {

struct Qorvex::State {};

Qorvex::Qorvex() : m_(std::make_unique<State>()) {}
Qorvex::~Qorvex() = default;
void Qorvex::Dispose() {}
std::int32_t Qorvex::CreateBook(std::string_view, std::int32_t, std::int32_t) { return -1; }
std::int32_t Qorvex::ReadBook(std::string_view) { return -1; }
std::int32_t Qorvex::OpenBook(std::string_view, std::string_view) { return -1; }
std::int32_t Qorvex::OpenBookEmbed(std::string_view, std::span<const std::uint8_t>) { return -1; }
std::int32_t Qorvex::OpenBookEmbed(std::string_view, std::nullptr_t) { return -1; }
std::int32_t Qorvex::OpenBookEmbed(std::string_view, std::istream&) { return -1; }
void Qorvex::CloseBook(bool) {}
std::int32_t Qorvex::CreateBookEx(std::string_view, std::int32_t, std::int32_t, std::uint32_t& id) { id = 0; return -1; }
std::int32_t Qorvex::ReadBookEx(std::string_view, std::uint32_t& id) { id = 0; return -1; }
std::int32_t Qorvex::OpenBookEx(std::string_view, std::string_view, std::uint32_t& id) { id = 0; return -1; }
std::int32_t Qorvex::OpenBookEmbedEx(std::string_view, std::span<const std::uint8_t>, std::uint32_t& id) { id = 0; return -1; }
std::int32_t Qorvex::OpenBookEmbedEx(std::string_view, std::nullptr_t, std::uint32_t& id) { id = 0; return -1; }
std::int32_t Qorvex::OpenBookEmbedEx(std::string_view, std::istream&, std::uint32_t& id) { id = 0; return -1; }
void Qorvex::CloseBookEx(bool, std::uint32_t) {}
void Qorvex::SelectBook(std::uint32_t) {}
std::string Qorvex::GetFileName() const { return {}; }
std::int32_t Qorvex::GetOpenMode() const { return -1; }
void Qorvex::GetVersion(std::int32_t&) const {}
void Qorvex::GetVersionExA(std::int32_t&) const {}
xlErrorNo Qorvex::ErrorNo() const { return errNoError; }
std::string Qorvex::ErrorMessage() const { return {}; }

}  // namespace QorvexR
