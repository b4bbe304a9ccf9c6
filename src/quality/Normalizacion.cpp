/*
 * Reduces street names to keys that can be compared, and measures how far apart two keys are.
 * Plegar is the base: it treats both the street and the abbreviation table, so the words of one
 * can be looked up in the other. ClaveNormalizada then cuts the folded text into words and
 * numbers, while Distancia, Numeros and EdicionesAdmitidas serve to compare keys that are not
 * equal.
 */
#include "quality/Normalizacion.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace calidad {

namespace {

// A file that cannot be opened gives an empty text, which Agregar takes as no entries, so the
// supervisor's file is optional.
QString leerTexto(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = archivo.readAll();
    // El supervisor puede guardarlo con un editor viejo: lo que no es UTF-8 se lee en Latin-1.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    // Storing into a QString is what runs the decoding; hasError() means something only after it.
    // A single bad sequence sends the whole file to Latin-1.
    QString texto = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : texto;
}

bool esApostrofo(QChar c) {
    return c == u'\'' || c == u'`' || c == u'\u00B4' || c == u'\u2019';
}

}  // namespace

Abreviaturas::Abreviaturas() {
    Agregar(leerTexto(QStringLiteral(":/calidad/Abreviaturas.txt")));
}

Abreviaturas Abreviaturas::DeCarpeta(const QString& carpeta) {
    Abreviaturas a;
    a.Agregar(leerTexto(carpeta + QLatin1Char('/') + QLatin1String(kArchivoAbreviaturas)));
    return a;
}

// A later entry replaces an earlier one with the same abbreviation, so the folder's file, read
// after the built-in table, wins. "Av. = Avenida" is stored as AV -> AVENIDA. Lines without "=",
// or with nothing before it, are skipped.
void Abreviaturas::Agregar(const QString& texto) {
    for (const QString& renglon : texto.split(u'\n')) {
        const QString r = renglon.trimmed();
        if (r.isEmpty() || r.startsWith(u';') || r.startsWith(u'#')) {
            continue;
        }
        const qsizetype igual = r.indexOf(u'=');
        if (igual <= 0) {
            continue;
        }
        // La abreviatura se compara con una palabra de la clave: una sola, sin signos.
        const QString abreviatura = Plegar(r.left(igual)).remove(u'.').simplified();
        const QString palabra = Plegar(r.mid(igual + 1)).simplified();
        if (!abreviatura.isEmpty() && !abreviatura.contains(u' ') && !palabra.isEmpty()) {
            tabla_.insert(abreviatura, palabra);
        }
    }
}

QString Plegar(const QString& texto) {
    // Form D splits an accented letter into its base and a combining mark, so dropping the marks
    // leaves the bare letter: Ñ becomes N plus a tilde, and then N.
    const QString descompuesto = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(descompuesto.size());
    for (QChar c : descompuesto) {
        if (!c.isMark()) {
            r += c.toUpper();
        }
    }
    return r;
}

// Walks the folded text gathering runs of one class, letters or digits. With AV in the table as
// AVENIDA, "Av. O'Higgins 007B" gives "AVENIDA OHIGGINS 7 B".
QString ClaveNormalizada(const QString& calle, const Abreviaturas& abreviaturas) {
    const QString plegada = Plegar(calle);
    QStringList palabras;
    QString actual;
    int clase = 0;  // 1 letras, 2 cifras
    const auto cerrar = [&] {
        if (actual.isEmpty()) {
            return;
        }
        if (clase == 2) {
            qsizetype i = 0;
            // Stops before the last digit, so "000" becomes "0" and not an empty word.
            while (i + 1 < actual.size() && actual[i] == u'0') {
                ++i;
            }
            palabras << actual.mid(i);
        } else {
            palabras << abreviaturas.Palabra(actual);
        }
        actual.clear();
        clase = 0;
    };
    for (QChar c : plegada) {
        if (esApostrofo(c)) {
            continue;
        }
        // º y ª son letras para Unicode, pero en una calle son signos (Nº).
        const bool letra = c.isLetter() && c != u'\u00BA' && c != u'\u00AA';
        const int esta = letra ? 1 : (c.isDigit() ? 2 : 0);
        if (esta == 0) {
            cerrar();
            continue;
        }
        // The class is set after closing because cerrar() resets it to 0.
        if (esta != clase) {
            cerrar();
            clase = esta;
        }
        actual += c;
    }
    cerrar();
    return palabras.join(u' ');
}

int Distancia(QStringView a, QStringView b, int maximo) {
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Each unit of difference in length costs at least one insertion or deletion, so the table is
    // not needed.
    if (std::abs(n - m) > maximo) {
        return maximo + 1;
    }
    // Tres filas de la tabla (la de dos atrás para el cambio de vecinas).
    std::vector<int> dos(m + 1), uno(m + 1), fila(m + 1);
    for (qsizetype j = 0; j <= m; ++j) {
        uno[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= n; ++i) {
        fila[0] = static_cast<int>(i);
        int menor = fila[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int costo = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({uno[j] + 1, fila[j - 1] + 1, uno[j - 1] + costo});
            // Swapped neighbours cost 1 instead of 2: MESA and MEAS are at distance 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                v = std::min(v, dos[j - 2] + 1);
            }
            fila[j] = v;
            menor = std::min(menor, v);
        }
        // Row minimums rise by at most 1 per row, so the previous row is already at maximo or
        // above and even a swap starting from it would exceed the limit.
        if (menor > maximo) {
            return maximo + 1;
        }
        // After both swaps, dos holds the previous row and uno the one just finished; fila keeps
        // old values that the next turn overwrites entirely.
        std::swap(dos, uno);
        std::swap(uno, fila);
    }
    return std::min(uno[m], maximo + 1);
}

// Separate runs stay separated by a blank, so "CALLE 1 2" gives "1 2" and differs from the "12" of
// "CALLE 12".
QString Numeros(QStringView clave) {
    QString r;
    bool enNumero = false;
    for (QChar c : clave) {
        if (c.isDigit()) {
            if (!enNumero && !r.isEmpty()) {
                r += u' ';
            }
            r += c;
            enNumero = true;
        } else {
            enNumero = false;
        }
    }
    return r;
}

int EdicionesAdmitidas(qsizetype largo) {
    if (largo < 4) {
        return 0;
    }
    return largo < 8 ? 1 : 2;
}

}  // namespace calidad
