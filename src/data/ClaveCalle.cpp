#include "data/ClaveCalle.h"

#include <array>

namespace {

struct Pliegue {
    char16_t letra;
    char16_t clave;
};

// lower() del motor sólo pasa a minúscula A-Z (sin ICU): las mayúsculas acentuadas van aquí.
// Son las letras del castellano y las de acento grave: el analizador del motor no acepta más de
// unas treinta funciones anidadas en una expresión. Las demás letras se comparan como están.
constexpr std::array<Pliegue, 26> kPliegues{{
    {u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'}, {u'ü', u'u'},
    {u'ñ', u'n'}, {u'Á', u'a'}, {u'É', u'e'}, {u'Í', u'i'}, {u'Ó', u'o'}, {u'Ú', u'u'},
    {u'Ü', u'u'}, {u'Ñ', u'n'}, {u'à', u'a'}, {u'è', u'e'}, {u'ì', u'i'}, {u'ò', u'o'},
    {u'ù', u'u'}, {u'À', u'a'}, {u'È', u'e'}, {u'Ì', u'i'}, {u'Ò', u'o'}, {u'Ù', u'u'},
    {u'ç', u'c'}, {u'Ç', u'c'},
}};

}  // namespace

QString ClaveCalle(const QString& texto) {
    QString clave = texto;
    for (QChar& c : clave) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            c = QChar(u + (u'a' - u'A'));
            continue;
        }
        if (u < 0xC0 || u > 0xFF) {
            continue;
        }
        for (const Pliegue& p : kPliegues) {
            if (p.letra == u) {
                c = QChar(p.clave);
                break;
            }
        }
    }
    return clave;
}

QString ExpresionClaveCalle(const QString& columna) {
    QString sql = QStringLiteral("lower(%1)").arg(columna);
    for (const Pliegue& p : kPliegues) {
        sql = QStringLiteral("replace(%1,'%2','%3')")
                  .arg(sql, QString(QChar(p.letra)), QString(QChar(p.clave)));
    }
    return sql;
}
