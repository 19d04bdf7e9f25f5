#include "tools/tovin-standin/ConfiguratorPage.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include "tests/support/StandinService.h"

namespace {

struct QueryItem {
    std::string Key;
    std::string Value;  // percent-decoded; a "+" stays a "+", as the module sends the token
};

std::string Decoded(const QByteArray& text) {
    return QUrl::fromPercentEncoding(text).toStdString();
}

// Cuts each pair at its first equals sign only, so token=ab== gives the key token and the value
// ab==. Splitting comes before decoding, so a %26 or %3D inside a value is not taken for a
// separator. A name without an equals sign gets an empty value.
QList<QueryItem> QueryItems(const std::string& target) {
    QList<QueryItem> items;
    const size_t mark = target.find('?');
    if (mark == std::string::npos) return items;
    const QByteArray query = QByteArray::fromStdString(target.substr(mark + 1));
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            items.append({Decoded(pair), std::string()});
        else
            items.append({Decoded(pair.left(equals)), Decoded(pair.mid(equals + 1))});
    }
    return items;
}

// The first projectID wins; a missing one and an empty one both give an empty text.
std::string Project(const QList<QueryItem>& items) {
    for (const QueryItem& item : items)
        if (item.Key == "projectID") return item.Value;
    return {};
}

std::string QueryTable(const QList<QueryItem>& items) {
    std::string rows;
    for (const QueryItem& item : items)
        rows += "<tr><th>" + XmlEscape(item.Key) + "</th><td><code>" + XmlEscape(item.Value) +
                "</code></td></tr>\n";
    return "<table>\n" + rows + "</table>\n";
}

}  // namespace

std::string ConfiguratorPage(const std::string& target) {
    const QList<QueryItem> items = QueryItems(target);
    const std::string project = Project(items);
    return "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>Configurateur Tovin (page de test)</title>\n"
           "<style>body{font-family:sans-serif;margin:2em}th{text-align:left;padding-right:1em}"
           "code{word-break:break-all}</style>\n</head>\n<body>\n"
           "<h1>Configurateur Tovin</h1>\n"
           "<p>Cette page de test tient la place du configurateur web.</p>\n"
           "<h2>Projet</h2>\n<p id=\"projet\"><strong>" +
           XmlEscape(project.empty() ? "(aucun projet)" : project) +
           "</strong></p>\n<h2>Requête reçue</h2>\n<p><code>" + XmlEscape(target) +
           "</code></p>\n" + QueryTable(items) +
           "<p>Revenez à la fenêtre « Configurateur Tovin » et cliquez sur « Récupérer le "
           "devis ».</p>\n</body>\n</html>\n";
}
