/*
 * Decides whether the text of a field is a number, a date, a boolean or a CUIT, and gets the value
 * of the numbers. There are two ways to read a number: analizarNumero takes a decimal comma and
 * demands that the whole text fit, while NumeroInicial takes a decimal dot and stops at the first
 * character it cannot use. Both pass their digits to Cifras, which works out the value at the end.
 * Trimming and decimal normalization return views, so the text behind them must stay alive.
 */
#include "import/Valores.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "services/ErrorBase.h"

namespace {

bool esDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Potencias de diez exactas en un double.
constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Arma el valor de las cifras leídas sin pedir memoria. Con pocas cifras la cuenta es exacta;
// si no, lo resuelve strtod con las primeras cifras y la potencia de diez que corresponde.
struct Cifras {
    static constexpr int kGuardadas = 40;
    bool negativo = false;
    int digitos = 0;         // todas las cifras leídas
    int significativas = 0;  // sin los ceros de la izquierda
    // Takes only the first 19 significant digits, which fit in 64 bits; valor() uses it with 15 at
    // most.
    quint64 mantisa = 0;
    int escala = 0;     // valor = cifras guardadas x 10^(escala + exponente)
    int exponente = 0;  // el de la notación científica
    char guardadas[kGuardadas];

    // Digits go in without the comma and escala remembers where it was: "12,5" leaves mantisa 125
    // and escala -1. Zeros on the left are not stored, but decimal ones still move the scale:
    // "0,05" leaves 5 and -2.
    void agregar(char c, bool decimal) {
        ++digitos;
        if (significativas == 0 && c == '0') {
            escala -= decimal ? 1 : 0;
            return;
        }
        if (significativas < kGuardadas) {
            guardadas[significativas] = c;
            if (significativas < 19) {
                mantisa = mantisa * 10 + static_cast<quint64>(c - '0');
            }
            escala -= decimal ? 1 : 0;
        } else if (!decimal) {
            // An integer digit that no longer fits still multiplies the value by ten; a decimal
            // one is dropped.
            ++escala;
        }
        ++significativas;
    }
    double valor() const {
        if (significativas == 0) {
            return 0.0;
        }
        // Up to 15 digits and powers up to 1e22 are exact in a double, so the division rounds just
        // once. The limits on escala also keep the index inside kPotencias.
        if (significativas <= 15 && exponente == 0 && escala <= 0 && escala >= -22) {
            const double v = static_cast<double>(mantisa) / kPotencias[-escala];
            return negativo ? -v : v;
        }
        char s[kGuardadas + 16];
        int k = 0;
        if (negativo) {
            s[k++] = '-';
        }
        for (int i = 0; i < qMin(significativas, kGuardadas); ++i) {
            s[k++] = guardadas[i];
        }
        // With no decimal point in the text, strtod does not depend on the locale. The 16 spare
        // bytes hold the sign, the "e", an int of up to 11 characters and the final NUL.
        std::snprintf(s + k, sizeof(s) - static_cast<size_t>(k), "e%d", escala + exponente);
        return std::strtod(s, nullptr);
    }
};

enum class Exponente { Ninguno, SinCifras, Leido };

// Exponente "E" o "D" (con signo opcional) desde t[i]; sólo avanza i cuando trae cifras.
Exponente leerExponente(QStringView t, qsizetype& i, int& exponente) {
    const qsizetype n = t.size();
    if (i >= n || !(t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e') ||
                    t[i] == QLatin1Char('D') || t[i] == QLatin1Char('d'))) {
        return Exponente::Ninguno;
    }
    qsizetype j = i + 1;
    bool menos = false;
    if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) {
        menos = t[j] == QLatin1Char('-');
        ++j;
    }
    int exp = 0;
    bool cifras = false;
    while (j < n && esDigito(t[j])) {
        // The cap keeps a long exponent from overflowing the int; 100000 is already far beyond
        // what a double holds.
        exp = qMin(exp * 10 + (t[j].unicode() - '0'), 100000);
        cifras = true;
        ++j;
    }
    if (!cifras) {
        return Exponente::SinCifras;
    }
    exponente = menos ? -exp : exp;
    i = j;
    return Exponente::Leido;
}

// Número con coma decimal y punto de miles (la configuración regional que exige el sistema).
bool analizarNumero(QStringView t, double* valor) {
    t = recortarBlancos(t);
    qsizetype i = 0;
    const qsizetype n = t.size();
    Cifras c;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        c.negativo = t[i] == QLatin1Char('-');
        ++i;
    }
    // "1.234,5" gives 1234.5. A dot needs digits on both sides, but groups of three are not
    // required: "12.5" reads as 125, which is why callers that want a decimal dot go through
    // normalizarDecimal first.
    while (i < n) {
        if (esDigito(t[i])) {
            c.agregar(static_cast<char>(t[i].unicode()), false);
            ++i;
        } else if (t[i] == QLatin1Char('.') && c.digitos > 0 && i + 1 < n && esDigito(t[i + 1])) {
            ++i;  // separador de miles entre cifras
        } else {
            break;
        }
    }
    if (i < n && t[i] == QLatin1Char(',')) {
        ++i;
        while (i < n && esDigito(t[i])) {
            c.agregar(static_cast<char>(t[i].unicode()), true);
            ++i;
        }
    }
    if (c.digitos == 0) {
        return false;
    }
    switch (leerExponente(t, i, c.exponente)) {
        case Exponente::SinCifras:
            return false;
        case Exponente::Ninguno:
        case Exponente::Leido:
            break;
    }
    if (i != n) {
        return false;
    }
    if (valor) {
        *valor = c.valor();
    }
    return true;
}

}  // namespace

QStringView recortarBlancos(QStringView t) {
    qsizetype i = 0;
    qsizetype f = t.size();
    while (i < f && t[i] == QLatin1Char(' ')) {
        ++i;
    }
    while (f > i && t[f - 1] == QLatin1Char(' ')) {
        --f;
    }
    return t.mid(i, f - i);
}

void mayusculasLatin1(QStringView t, QString& r) {
    r.resize(t.size());
    QChar* d = r.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // These letters sit 0x20 above their capitals (F1 becomes D1). F7 is the division sign,
        // and the capital of FF does not exist in ISO-8859-1, so both stay as they are.
        const bool minuscula = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        d[i] = minuscula ? QChar(c - 0x20) : t[i];
    }
}

bool EsNumerico(QStringView texto) {
    return analizarNumero(texto, nullptr);
}

bool LeerNumero(QStringView texto, double& valor) {
    return analizarNumero(texto, &valor);
}

double NumeroInicial(QStringView texto) {
    qsizetype i = 0;
    const qsizetype n = texto.size();
    auto blanco = [&](qsizetype k) {
        return texto[k] == QLatin1Char(' ') || texto[k] == QLatin1Char('\t');
    };
    while (i < n && blanco(i)) {
        ++i;
    }
    Cifras c;
    if (i < n && (texto[i] == QLatin1Char('+') || texto[i] == QLatin1Char('-'))) {
        c.negativo = texto[i] == QLatin1Char('-');
        ++i;
    }
    bool punto = false;
    // Blanks are skipped even between digits, and a second dot ends the number: "12 34" gives
    // 1234, "1.5.2" gives 1.5 and "12,5" gives 12.
    for (; i < n; ++i) {
        const QChar ch = texto[i];
        if (esDigito(ch)) {
            c.agregar(static_cast<char>(ch.unicode()), punto);
        } else if (ch == QLatin1Char('.') && !punto) {
            punto = true;
        } else if (!blanco(i)) {
            break;
        }
    }
    if (c.digitos == 0) {
        return 0;
    }
    leerExponente(texto, i, c.exponente);  // sin cifras, la "E" simplemente corta el número
    return c.valor();
}

bool EsFecha(QStringView texto) {
    const QStringView t = recortarBlancos(texto);
    QList<int> partes;
    QChar separador;
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        const qsizetype desde = i;
        while (i < t.size() && esDigito(t[i])) {
            ++i;
        }
        const qsizetype cifras = i - desde;
        // Day and month take one or two digits; the year takes two or four.
        if (cifras == 0 || cifras > 4 || (p < 2 && cifras > 2) || (p == 2 && cifras == 3) ||
            (p == 2 && cifras == 1)) {
            return false;
        }
        partes << t.mid(desde, cifras).toInt();
        if (p < 2) {
            if (i >= t.size() || (t[i] != QLatin1Char('/') && t[i] != QLatin1Char('-'))) {
                return false;
            }
            if (p == 0) {
                separador = t[i];
            } else if (t[i] != separador) {
                return false;
            }
            ++i;
        } else if (i != t.size()) {
            return false;
        } else if (cifras == 2) {
            // Años de dos cifras: 00-29 son 2000, el resto 1900.
            partes[2] += partes[2] < 30 ? 2000 : 1900;
        }
    }
    // QDate rejects what has the right shape but is not in the calendar, such as 31/02/2024.
    return QDate(partes[2], partes[1], partes[0]).isValid();
}

bool esBooleano(QStringView texto) {
    static const QStringList valores{
        QStringLiteral("0"),    QStringLiteral("FALSE"),     QStringLiteral("FALSO"),
        QStringLiteral("F"),    QStringLiteral("NO"),        QStringLiteral("N"),
        QStringLiteral("1"),    QStringLiteral("VERDADERO"), QStringLiteral("VERDAD"),
        QStringLiteral("TRUE"), QStringLiteral("V"),         QStringLiteral("T"),
        QStringLiteral("SI"),   QStringLiteral("S")};
    QString mayusculas;
    mayusculasLatin1(recortarBlancos(texto), mayusculas);
    return valores.contains(mayusculas);
}

// Counts digits and passes over everything else, so "20-12345678-9" and "20123456789" both reach
// 11.
bool esCuit(QStringView texto) {
    int cifras = 0;
    for (QChar c : recortarBlancos(texto)) {
        if (esDigito(c)) {
            ++cifras;
        }
    }
    return cifras == 11;
}

// The result points into texto or into copia, so it stops being valid when copia changes. With a
// comma present the dots are left alone, as thousands separators: "1.234,5" comes back the same.
QStringView normalizarDecimal(QStringView texto, QString& copia) {
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));
    if (punto < 0 || texto.contains(QLatin1Char(','))) {
        return texto;
    }
    copia.resize(texto.size());
    std::copy(texto.begin(), texto.end(), copia.begin());
    copia[punto] = QLatin1Char(',');
    return copia;
}

qint32 convertirLargo(QStringView texto) {
    double v = 0;
    if (!LeerNumero(texto, v)) {
        throw ErrorBase(13, QStringLiteral("No coinciden los tipos."));
    }
    // Redondeo al par, el modo de redondeo del proceso.
    const double r = std::nearbyint(v);
    // The range is tested after rounding and before the cast, which is undefined outside it:
    // 2147483647,4 rounds down and passes, 2147483647,5 rounds to 2147483648 and throws.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        throw ErrorBase(6, QStringLiteral("Desbordamiento"));
    }
    return static_cast<qint32>(r);
}
