#include "Gadget.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

namespace oruk {

namespace fs = std::filesystem;

namespace {

void WriteAttribute(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

std::string Hex4(std::uint16_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04x", value);
    return buf;
}

void MakeDirectory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
}

} // namespace

std::vector<std::uint8_t> VendorReportDescriptor(int length) {
    const auto n = static_cast<std::uint8_t>(length);
    return {
        0x06, 0x00, 0xFF, // usage page: vendor defined
        0x09, 0x01,       // usage 1
        0xA1, 0x01,       // collection: application
        0x15, 0x00,       //   logical minimum 0
        0x26, 0xFF, 0x00, //   logical maximum 255
        0x75, 0x08,       //   report size: 8 bits
        0x95, n,          //   report count
        0x09, 0x01,       //   usage 1
        0x81, 0x02,       //   input: data, variable, absolute
        0x95, n,          //   report count
        0x09, 0x01,       //   usage 1
        0x91, 0x02,       //   output: data, variable, absolute
        0xC0,             // end collection
    };
}

Gadget::Gadget(fs::path configfs, std::string name) : root_(std::move(configfs) / "usb_gadget" / name) {}

void Gadget::Unbind() {
    if (fs::exists(root_ / "UDC") && !ReadAttribute(root_ / "UDC").empty())
        WriteAttribute(root_ / "UDC", "\n");
}

void Gadget::Create(const GadgetIdentity& id, const std::string& udc) {
    Unbind();
    MakeDirectory(root_);
    WriteAttribute(root_ / "idVendor", Hex4(id.VendorId));
    WriteAttribute(root_ / "idProduct", Hex4(id.ProductId));
    WriteAttribute(root_ / "bcdUSB", "0x0200");
    const fs::path strings = root_ / "strings/0x409";
    MakeDirectory(strings);
    // The kernel numbers the gadget's strings manufacturer 1, product 2, serial number 3.
    WriteAttribute(strings / "manufacturer", id.Manufacturer);
    WriteAttribute(strings / "product", id.Product);
    WriteAttribute(strings / "serialnumber", id.SerialString);

    const fs::path function = root_ / "functions/hid.usb0";
    const bool newFunction = !fs::exists(function);
    MakeDirectory(function);
    if (newFunction) { // fixed once the function is in a configuration
        WriteAttribute(function / "protocol", "0");
        WriteAttribute(function / "subclass", "0");
        WriteAttribute(function / "report_length", std::to_string(id.ReportLength));
        const auto descriptor = VendorReportDescriptor(id.ReportLength);
        WriteAttribute(function / "report_desc", std::string(descriptor.begin(), descriptor.end()));
    }

    const fs::path config = root_ / "configs/c.1";
    MakeDirectory(config / "strings/0x409");
    WriteAttribute(config / "strings/0x409/configuration", "Kv-50");
    WriteAttribute(config / "MaxPower", "100");
    if (!fs::exists(config / "hid.usb0")) {
        std::error_code ec;
        fs::create_directory_symlink(function, config / "hid.usb0", ec);
        if (ec)
            throw std::runtime_error("cannot link the HID function into " + config.string() + ": " +
                                     ec.message());
    }
    WriteAttribute(root_ / "UDC", udc);
}

fs::path Gadget::FunctionNode() const {
    const std::string numbers = ReadAttribute(root_ / "functions/hid.usb0/dev"); // "major:minor"
    unsigned major = 0, minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2)
        return {};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
        struct stat st {};
        if (entry.path().filename().string().rfind("hidg", 0) == 0 &&
            ::stat(entry.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::major(st.st_rdev) == major &&
            ::minor(st.st_rdev) == minor)
            return entry.path();
    }
    return {};
}

} // namespace oruk
