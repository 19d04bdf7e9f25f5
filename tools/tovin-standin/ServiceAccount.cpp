#include "tools/tovin-standin/ServiceAccount.h"

#include <iconv.h>
#include <strings.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\v\f";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        return value.substr(1, value.size() - 2);
    return value;
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Every key of section [Module], lower-cased, with its first value.
std::map<std::string, std::string> ModuleSection(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the settings file " + path);
    std::stringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    std::map<std::string, std::string> values;
    bool inModule = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close != std::string::npos)
                inModule = SameName(Trimmed(line.substr(1, close - 1)), "Module");
            continue;
        }
        const size_t equals = line.find('=');
        if (!inModule || equals == std::string::npos) continue;
        std::string key = Trimmed(line.substr(0, equals));
        for (char& ch : key) ch = char(tolower(static_cast<unsigned char>(ch)));
        values.emplace(key, Unquoted(Trimmed(line.substr(equals + 1))));
    }
    return values;
}

// nullopt when the text is not UTF-8 or holds a character that Windows-1252 lacks.
std::optional<QByteArray> ToWindows1252(const std::string& utf8) {
    const iconv_t converter = iconv_open("WINDOWS-1252", "UTF-8");
    if (converter == iconv_t(-1)) throw std::runtime_error("iconv cannot convert to WINDOWS-1252");
    // Every character takes at least one byte in UTF-8 and exactly one in Windows-1252.
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* at = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &at, &outLeft);
    iconv_close(converter);
    if (result != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return QByteArray::fromStdString(out);
}

class Reader {
  public:
    explicit Reader(const std::string& path) : FPath(path), FValues(ModuleSection(path)) {}

    // Empty when absent: an empty value counts as absent.
    std::string Value(const std::string& key) const {
        std::string lower = key;
        for (char& ch : lower) ch = char(tolower(static_cast<unsigned char>(ch)));
        const auto found = FValues.find(lower);
        return found == FValues.end() ? std::string() : found->second;
    }

    std::string Required(const std::string& key) const {
        const std::string value = Value(key);
        if (value.empty()) Fail(key, "is missing");
        return value;
    }

    QByteArray Base64(const std::string& key, qsizetype size) const {
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(Required(key)), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != size)
            Fail(key, "is not the base64 text of " + std::to_string(size) + " bytes");
        return decoded.decoded;
    }

    QByteArray Windows1252(const std::string& key, const std::string& value) const {
        const std::optional<QByteArray> bytes = ToWindows1252(value);
        if (!bytes) Fail(key, "is not UTF-8 text that Windows-1252 can carry");
        return *bytes;
    }

    int Integer(const std::string& key, int def) const {
        const std::string text = Value(key);
        if (text.empty()) return def;
        size_t used = 0;
        try {
            const int value = std::stoi(text, &used, 10);
            if (used == text.size()) return value;
        } catch (const std::logic_error&) {
        }
        Fail(key, "is not an integer");
    }

  private:
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
        throw std::runtime_error("settings file " + FPath + ": " + key + " " + problem);
    }

    std::string FPath;
    std::map<std::string, std::string> FValues;
};

}  // namespace

ServiceAccount ReadServiceAccount(const std::string& path) {
    const Reader reader(path);
    ServiceAccount account;
    account.TokenKey = reader.Base64("TokenKey", 32);
    account.TokenIV = reader.Base64("TokenIV", 16);
    const std::string login = reader.Value("ServiceLogin");
    if (!login.empty()) account.Login = login;
    account.LoginBytes = reader.Windows1252("ServiceLogin", account.Login);
    account.PasswordBytes =
        reader.Windows1252("ServicePassword", reader.Required("ServicePassword"));
    account.AuthClientId = reader.Integer("AuthClientId", account.AuthClientId);
    return account;
}
