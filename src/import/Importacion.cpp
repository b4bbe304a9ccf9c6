/*
 * Imports a fixed-width text file of parcels in four passes, each calling the next: verificarCarga
 * counts the lines, verificarFormato checks their length, verificarTipos checks every field of the
 * format, and importarParcelas stores the rows. Each pass opens the file anew; one that ends the
 * run does not call the next. They share the control object (line count, cancel request, results)
 * and the session's importacionValida. Rows go first to the table importacion and then, in one
 * statement, to parcelas. EsNumerico and LeerNumero demand that the whole text be a number with
 * decimal comma, while NumeroInicial reads a leading number with decimal point.
 */
#include "import/Importacion.h"

#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "data/Sesion.h"
#include "import/ControlImportacion.h"
#include "import/FormatoImportacion.h"
#include "import/LectorLineas.h"
#include "services/CFormulario.h"

namespace {

const QString kSalto = QStringLiteral("\r\n");
// Largo máximo de una línea del archivo de parcelas.
constexpr qint64 kLargoMaximo = 60;
constexpr int kLineasPorBloque = 100;
constexpr double kMaximoDoble = 9999999999999.99;

// Un campo del formato con posiciones imposibles (desde menor que 1, hasta antes de desde).
ErrorBase errorArgumento() {
    return ErrorBase(5, QStringLiteral("Llamada a procedimiento o argumento no válidos."));
}

bool esBlanco(QChar c) {
    return c == QLatin1Char(' ');
}

// Sólo se quitan blancos; una tabulación es parte del campo.
QStringView recortar(QStringView t) {
    qsizetype i = 0;
    qsizetype f = t.size();
    while (i < f && esBlanco(t[i])) {
        ++i;
    }
    while (f > i && esBlanco(t[f - 1])) {
        --f;
    }
    return t.mid(i, f - i);
}

// Mayúsculas de un carácter por byte (como en Windows): no cambia el largo del texto.
void mayusculas(QStringView t, QString& r) {
    // A caller that passes the same string for each line reuses its memory instead of asking for
    // more.
    r.resize(t.size());
    QChar* d = r.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // Subtracting 0x20 turns ñ (0xF1) into Ñ (0xD1). 0xF7 is the division sign and has no
        // capital; ß (0xDF) and ÿ (0xFF) lie outside the range and stay as they are.
        const bool minuscula = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        d[i] = minuscula ? QChar(c - 0x20) : t[i];
    }
}

QString mayusculas(QStringView t) {
    QString r;
    mayusculas(t, r);
    return r;
}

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
    quint64 mantisa = 0;
    int escala = 0;     // valor = cifras guardadas x 10^(escala + exponente)
    int exponente = 0;  // el de la notación científica
    char guardadas[kGuardadas];

    // For 1.234,56 the caller passes 1, 2, 3 and 4 as integer digits and 5 and 6 as decimal ones,
    // which leaves mantisa 123456 and escala -2. For 0,05 the zeros add nothing to mantisa, but
    // the decimal one lowers escala, so it ends with mantisa 5 and escala -2.
    void agregar(char c, bool decimal) {
        ++digitos;
        if (significativas == 0 && c == '0') {
            escala -= decimal ? 1 : 0;
            return;
        }
        if (significativas < kGuardadas) {
            guardadas[significativas] = c;
            // Any 19 digits fit in 64 bits, while 20 may not. valor() trusts mantisa only up to 15
            // digits; longer numbers are rebuilt from guardadas.
            if (significativas < 19) {
                mantisa = mantisa * 10 + static_cast<quint64>(c - '0');
            }
            escala -= decimal ? 1 : 0;
        } else if (!decimal) {
            // Once the 40 places are full, a further integer digit still makes the number ten
            // times larger, so it is counted in escala. A further decimal digit is dropped without
            // any adjustment.
            ++escala;
        }
        ++significativas;
    }
    double valor() const {
        if (significativas == 0) {
            return 0.0;
        }
        // Integers of up to 15 digits and powers up to 10^22 are exact in a double, so the single
        // division is the only rounding: 123456 / 100 gives 1234.56. A positive escala or an
        // exponent other than 0 takes the strtod route below.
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
        // The text holds digits and a power of ten but no decimal mark, so strtod does not depend
        // on the locale here. The 16 extra places of s leave room for the sign, the "e", the
        // exponent and the closing zero.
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
        // The cap keeps the int from overflowing on a long row of digits, and it is far beyond the
        // exponents a double can hold.
        exp = qMin(exp * 10 + (t[j].unicode() - '0'), 100000);
        cifras = true;
        ++j;
    }
    if (!cifras) {
        // Kept apart from Ninguno because the callers treat it differently: for "12E"
        // analizarNumero rejects the text, while NumeroInicial takes 12.
        return Exponente::SinCifras;
    }
    exponente = menos ? -exp : exp;
    i = j;
    return Exponente::Leido;
}

// Número con coma decimal y punto de miles (la configuración regional que exige el sistema).
bool analizarNumero(QStringView t, double* valor) {
    t = recortar(t);
    qsizetype i = 0;
    const qsizetype n = t.size();
    Cifras c;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        c.negativo = t[i] == QLatin1Char('-');
        ++i;
    }
    while (i < n) {
        if (esDigito(t[i])) {
            c.agregar(static_cast<char>(t[i].unicode()), false);
            ++i;
        } else if (t[i] == QLatin1Char('.') && c.digitos > 0 && i + 1 < n && esDigito(t[i + 1])) {
            // The point is skipped wherever it has a digit on each side. Groups of three are not
            // required, so 1.234 and 12.34 both read as 1234.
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
    // Empty text, a lone sign or a lone comma ends here as not numeric. One digit on either side
    // of the comma is enough: ",5" reads as 0.5 and "12," as 12.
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
    // Anything left over makes the whole text non-numeric, whereas NumeroInicial stops at the
    // first foreign character: "12x" fails here and gives 12 there.
    if (i != n) {
        return false;
    }
    if (valor) {
        *valor = c.valor();
    }
    return true;
}

// normalizarDecimal sin pedir memoria: el primer punto pasa a coma si no hay coma.
class Normalizado {
  public:
    // Without the change "12.5" would lose its point as a thousands mark and read as 125; with it
    // the view is "12,5". The view rests on the caller's text when nothing changes and on copia_
    // otherwise, so it is valid only while both live. In Normalizado(valor).vista() that means
    // until the end of the full expression, so the view must not be stored.
    explicit Normalizado(QStringView t) : vista_(t) {
        if (t.contains(QLatin1Char(',')) || !t.contains(QLatin1Char('.'))) {
            return;
        }
        copia_.append(t.data(), t.size());
        copia_[t.indexOf(QLatin1Char('.'))] = QLatin1Char(',');
        vista_ = QStringView(copia_.constData(), copia_.size());
    }
    QStringView vista() const { return vista_; }

  private:
    QStringView vista_;
    QVarLengthArray<QChar, 64> copia_;
};

// CLng: redondeo al par y desbordamiento fuera de 32 bits.
qint32 convertirLargo(QStringView texto) {
    double v = 0;
    if (!LeerNumero(texto, v)) {
        throw ErrorBase(13, QStringLiteral("No coinciden los tipos."));
    }
    // Redondeo al par, el modo de redondeo del proceso.
    const double r = std::nearbyint(v);
    // The range is tested after rounding, so 2147483647,4 still fits. Ties go to the even number:
    // 2,5 gives 2 and 3,5 gives 4. The infinity that an exponent such as 1E400 produces fails the
    // comparison and ends as error 6.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        throw ErrorBase(6, QStringLiteral("Desbordamiento"));
    }
    return static_cast<qint32>(r);
}

// Un número del formato como lo escribe el sistema (coma decimal).
QString textoNumero(const QVariant& v) {
    // Whole numbers below 1e15 are written without decimals or exponent, so a bound stored as 12.0
    // reads "12". Other values keep up to 15 significant digits, and 0.5 reads "0,5".
    const double d = v.toDouble();
    if (std::floor(d) == d && std::fabs(d) < 1e15) {
        return QString::number(static_cast<qint64>(d));
    }
    return QString::number(d, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool esNumeroVariante(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

QString textoValorPosible(const QVariant& v) {
    if (v.isNull()) {
        return QString();
    }
    return esNumeroVariante(v) ? textoNumero(v) : v.toString();
}

bool coincideIndice(const QVariant& posible, QStringView valor) {
    // A numeric entry is compared by value, so "01" matches 1. A text entry must be equal
    // character by character, including case and blanks, and a null entry matches nothing.
    if (esNumeroVariante(posible)) {
        double d = 0;
        return LeerNumero(valor, d) && d == posible.toDouble();
    }
    return !posible.isNull() && QStringView(posible.toString()) == valor;
}

// Revierte lo que haya quedado abierto por encima de la profundidad inicial.
class GuardiaTransaccion {
  public:
    explicit GuardiaTransaccion(CBaseDatos& base)
        : base_(base), inicial_(base.ProfundidadTransaccion()) {}
    ~GuardiaTransaccion() {
        // The depth is read again on each turn because several levels may be open above the
        // initial one. A rollback that fails ends the loop: trying again could go on forever, and
        // an exception leaving a destructor would end the process.
        while (base_.EstaAbierta() && base_.ProfundidadTransaccion() > inicial_) {
            try {
                base_.DeshacerTransaccion();
            } catch (const ErrorBase&) {
                break;
            }
        }
    }

  private:
    CBaseDatos& base_;
    int inicial_;
};

// Sentencia preparada del motor que se finaliza sola.
class Sentencia {
  public:
    Sentencia(CBaseDatos& base, const QString& sql) : base_(base) {
        sqlite3* db = base.Nativo();
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &st_, nullptr) !=
            SQLITE_OK) {
            // Throwing here means the destructor will not run, but a failed prepare leaves st_
            // null, so there is no statement to finalize.
            throw error();
        }
    }
    ~Sentencia() { sqlite3_finalize(st_); }
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    void entero(int i, qint64 v) { sqlite3_bind_int64(st_, i, v); }
    // El texto debe vivir hasta ejecutar(); un texto vacío se guarda vacío, no nulo.
    void texto(int i, QStringView v) {
        // sqlite3_bind_text16 binds NULL when it gets a null pointer, which an empty view may
        // carry, so empty text is given a real address. The length goes in bytes, two per
        // character, and SQLITE_STATIC makes SQLite read the caller's memory instead of a copy.
        static const char16_t vacio[] = u"";
        sqlite3_bind_text16(st_, i, v.isEmpty() ? vacio : v.utf16(), static_cast<int>(v.size() * 2),
                            SQLITE_STATIC);
    }
    void ejecutar() {
        // The reset comes at once so the statement is ready for the next row and holds nothing
        // open; bound values stay until they are replaced. After a failed step sqlite3_reset
        // leaves the same error on the connection, so error() still finds the right code and text.
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            throw error();
        }
    }
    ErrorBase error() const {
        sqlite3* db = base_.Nativo();
        return CBaseDatos::TraducirTexto(sqlite3_extended_errcode(db),
                                         QString::fromUtf8(sqlite3_errmsg(db)), base_.Ruta());
    }

  private:
    CBaseDatos& base_;
    sqlite3_stmt* st_ = nullptr;
};

// IIf(letra = '', ' ', letra)
QString letraOBlanco(const QString& columna) {
    return QStringLiteral("iif(ifnull(%1,'')='',' ',%1)").arg(columna);
}

QString prefijoTipos(qint64 linea) {
    return QStringLiteral("Error en linea ") + QString::number(linea) + QStringLiteral(": ") +
           QStringLiteral(" Tipo de registro '") + QStringLiteral("', ");
}

}  // namespace

// ------------------------------------------------------------------ controles de valores

bool EsNumerico(QStringView texto) {
    return analizarNumero(texto, nullptr);
}

bool LeerNumero(QStringView texto, double& valor) {
    return analizarNumero(texto, &valor);
}

double NumeroInicial(QStringView texto) {
    // Blanks and tabs are skipped even between digits, the first point starts the decimals, and a
    // comma ends the number: "1 234.5x" gives 1234.5 and "12,7" gives 12. Text without digits
    // gives 0, so a caller that must tell that from a real 0 has to test with EsNumerico first.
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
    // Day and month take one or two digits and the year two or four, with the same separator in
    // both places. "5/3/24" is 2024, "5/3/30" is 1930, and "5/3-24" is refused. QDate has the last
    // word, so "29-02-23" fails because 2023 is not a leap year.
    const QStringView t = recortar(texto);
    QList<int> partes;
    QChar separador;
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        const qsizetype desde = i;
        while (i < t.size() && esDigito(t[i])) {
            ++i;
        }
        const qsizetype cifras = i - desde;
        if (cifras == 0 || cifras > 4 || (p < 2 && cifras > 2) || (p == 2 && cifras == 3) ||
            (p == 2 && cifras == 1)) {
            return false;
        }
        // The length test above leaves at most four digits, so toInt cannot overflow.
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
    return QDate(partes[2], partes[1], partes[0]).isValid();
}

bool esBooleano(QStringView texto) {
    // The list is in capitals because the text is trimmed and raised before the search: " si "
    // matches SI. Each entry must match in full.
    static const QStringList valores{
        QStringLiteral("0"),    QStringLiteral("FALSE"),     QStringLiteral("FALSO"),
        QStringLiteral("F"),    QStringLiteral("NO"),        QStringLiteral("N"),
        QStringLiteral("1"),    QStringLiteral("VERDADERO"), QStringLiteral("VERDAD"),
        QStringLiteral("TRUE"), QStringLiteral("V"),         QStringLiteral("T"),
        QStringLiteral("SI"),   QStringLiteral("S")};
    return valores.contains(mayusculas(recortar(texto)));
}

bool esCuit(QStringView texto) {
    // Only the digits are counted, whatever stands between them, so "20-12345678-3" and
    // "20123456783" both reach 11.
    int cifras = 0;
    for (QChar c : recortar(texto)) {
        if (esDigito(c)) {
            ++cifras;
        }
    }
    return cifras == 11;
}

QString normalizarDecimal(const QString& texto) {
    // Same rule as the class Normalizado, but returning its own string; the two must change
    // together. "1.5" becomes "1,5", and "1.234,5" already has a comma and comes back untouched.
    if (texto.contains(QLatin1Char(','))) {
        return texto;
    }
    QString r = texto;
    const qsizetype p = r.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        r[p] = QLatin1Char(',');
    }
    return r;
}

QString ExpresionNomenclatura() {
    // Format(n, "000") deja al menos tantas cifras y el signo delante: con "%0*d" el ancho
    // crece en uno para los negativos. Un solo printf por fila es lo que menos cuesta.
    auto numero = [](const char* columna, int cifras) {
        // Each call supplies two arguments of the printf, the width and the value, to match one
        // "%0*d". With 3 digits, 7 gets width 3 and prints 007, while -7 gets width 4 and prints
        // -007.
        return QStringLiteral("%1+(%2<0),%2").arg(cifras).arg(QLatin1String(columna));
    };
    // NOT GLOB '*[^0-9]*' is true when no character is other than a digit. Empty or null gives
    // 000000, "12" gives 000012, "-12" gives -000012, and mixed text such as "A1" passes
    // unchanged.
    const QString subparcela = QStringLiteral(
        "iif(ifnull(par_SubP,'')='','000000',"
        "iif(par_SubP NOT GLOB '*[^0-9]*',printf('%06d',CAST(par_SubP AS INTEGER)),"
        "iif(substr(par_SubP,1,1)='-' AND length(par_SubP)>1 AND substr(par_SubP,2) NOT GLOB "
        "'*[^0-9]*','-'||printf('%06d',CAST(substr(par_SubP,2) AS INTEGER)),par_SubP)))");
    // The arguments must follow the order of the marks in the printf text. With par_Pdo 7, par_Pda
    // 1234, par_ParN 5, par_Circ 2, par_Secc A, par_MzaN 1, par_MzaL B, the other numbers 0 and
    // the other texts empty, the result is "007-001234-0005 -000000-02-A-0000 -0000 -0000 -0001B".
    // An empty letter keeps its place as a blank, except par_MzaL, which adds nothing.
    return QStringLiteral("printf('%0*d-%0*d-%0*d%s-%s-%0*d-%s-%0*d%s-%0*d%s-%0*d%s-%0*d%s',") +
           numero("par_Pdo", 3) + QLatin1Char(',') + numero("par_Pda", 6) + QLatin1Char(',') +
           numero("par_ParN", 4) + QLatin1Char(',') + letraOBlanco(QStringLiteral("par_ParL")) +
           QLatin1Char(',') + subparcela + QLatin1Char(',') + numero("par_Circ", 2) +
           QStringLiteral(",ifnull(par_Secc,''),") + numero("par_ChaN", 4) + QLatin1Char(',') +
           letraOBlanco(QStringLiteral("par_ChaL")) + QLatin1Char(',') + numero("par_QtaN", 4) +
           QLatin1Char(',') + letraOBlanco(QStringLiteral("par_QtaL")) + QLatin1Char(',') +
           numero("par_FraN", 4) + QLatin1Char(',') + letraOBlanco(QStringLiteral("par_FraL")) +
           QLatin1Char(',') + numero("par_MzaN", 4) + QStringLiteral(",ifnull(par_MzaL,''))");
}

// ------------------------------------------------------------------ pasada de carga

namespace {

// Punto de control de las pasadas de carga y de formato: corre los eventos (allí llega ESC)
// y, si se pidió cancelar, cierra el archivo y termina la corrida.
bool cancelaPasada(ControlImportacion& c, LectorLineas& lector) {
    // Events run before the flag is read, so an ESC pressed during this line is seen now and not
    // one line later. After true the reader is closed and the run ended, so the caller must return
    // at once.
    c.permitirEventos();
    if (!c.cancelar) {
        return false;
    }
    lector.Cerrar();
    c.ImportarF(false);
    return true;
}

}  // namespace

void verificarCarga(ControlImportacion& c, const QString& ruta) {
    // This pass needs only the length of each line, for the progress bar, and the number of lines;
    // the text itself is not looked at.
    LectorLineas lector(1);
    QString error;
    const bool abierto = lector.Abrir(ruta, error);
    if (!abierto) {
        c.caja(error, QString(), CajaSistema::Icono::Ninguno);
    }
    qint64 lineas = 0;
    qint64 leidos = 0;
    c.progresoMaximo(abierto ? lector.Tamano() : 0);
    c.progresoMinimo(0);
    c.estadoImportacion(QStringLiteral("Leyendo registros ... "));
    while (abierto && lector.Leer()) {
        leidos += lector.Largo();
        ++lineas;
        c.progresoValor(leidos);
        if (cancelaPasada(c, lector)) {
            return;
        }
    }
    if (lector.Fallo()) {
        c.caja(lector.DescripcionFallo(), QString(), CajaSistema::Icono::Ninguno);
    }
    lector.Cerrar();
    // The count becomes the maximum of the progress bar in the next two passes, so it must be set
    // before verificarFormato is called. It is held at the largest 32-bit value instead of
    // wrapping round.
    c.lineasLeidas = static_cast<qint32>(qMin<qint64>(lineas, std::numeric_limits<qint32>::max()));
    c.progresoMaximo(100);
    c.estadoImportacion(QStringLiteral("Verificando carga..."));
    verificarFormato(c, ruta);
}

// ------------------------------------------------------------------ pasada de formato

void verificarFormato(ControlImportacion& c, const QString& ruta) {
    // Results are emptied here and not in the later passes, which add to what this one leaves.
    // Warnings written below therefore remain beside the later messages.
    c.vaciarResultados();
    qint64 anchoTotal = 0;
    qint64 esperado = 0;
    try {
        for (const CampoFormato& campo : LeerFormato(c.sesion.conexionSistema, false)) {
            // Two separate sums: the width that the positions cover and the length that the rows
            // declare. Rows 1..3 and 4..9 add 3 and 6, so anchoTotal is 9. Order does not matter
            // to a sum, hence the unordered read.
            anchoTotal += campo.hasta - campo.desde + 1;
            esperado += campo.longitud;
        }
    } catch (const ErrorBase& e) {
        // If the format cannot be read both sums stay at 0, and then every line fails below: an
        // empty one for having no data, any other for not measuring 0.
        c.caja(e.descripcion(), QString(), CajaSistema::Icono::Ninguno);
    }
    LectorLineas lector(1);
    QString errorApertura;
    const bool abierto = lector.Abrir(ruta, errorApertura);
    if (!abierto) {
        c.caja(errorApertura, QString(), CajaSistema::Icono::Ninguno);
    }
    c.estadoImportacion(QStringLiteral("Verificando formato..."));
    c.progresoMinimo(0);
    c.progresoMaximo(c.lineasLeidas);
    c.progresoValor(0);
    bool hayError = false;
    qint64 n = 0;
    while (abierto && lector.Leer()) {
        ++n;
        c.progresoValor(n);
        const QString linea = QString::number(n);
        const qint64 largo = lector.Largo();
        if (largo == 0) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": la línea no contiene datos."));
            hayError = true;
        }
        if (largo > esperado) {
            // A warning only: hayError is not touched, so this alone does not stop the run.
            c.agregarResultado(
                QStringLiteral("Advertencia en línea ") + linea +
                QStringLiteral(": el largo de la línea supera el esperado. Se tomará en cuenta "
                               "únicamente la información contenida dentro de los ") +
                QString::number(esperado) + QStringLiteral(" caracteres iniciales."));
        }
        // The length must be exact, neither shorter nor longer. With anchoTotal 9, lines of 8 and
        // of 10 characters are both errors. An empty line gets this message as well as the first
        // one whenever anchoTotal is not 0.
        if (largo != anchoTotal) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": los campos delimitados exceden el largo de la "
                                              "línea."));
            hayError = true;
        }
        // Un archivo de texto no lleva bytes de control: lo que los trae no se importa.
        if (lector.TieneControl()) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": la línea contiene caracteres de control; el "
                                              "archivo no es de texto."));
            hayError = true;
        }
        if (cancelaPasada(c, lector)) {
            return;
        }
    }
    if (lector.Fallo()) {
        c.caja(lector.DescripcionFallo(), QString(), CajaSistema::Icono::Ninguno);
        hayError = true;
    }
    lector.Cerrar();
    c.estadoImportacion(QStringLiteral("Verificando índices..."));
    // The whole file is read before this decision, so the user gets the errors of all the lines at
    // once. Any error ends the run here with the results on view; otherwise the next pass starts.
    if (hayError) {
        c.punteroEspera(false);
        c.mostrarResultado(false);
    } else {
        verificarTipos(c, ruta);
    }
}

// ------------------------------------------------------------------ pasada de tipos

namespace {

// A new type needs an enumerator here, its stored name in tipoDe and a case in probarCampo.
enum class Tipo { EnteroLargo, Entero, Doble, Texto, Numero, Booleano, Fecha, Cuit, Otro };

Tipo tipoDe(const QString& tipo) {
    // The name must match exactly, with its accent and capitals; the caller has already trimmed
    // it. An unknown name gives Otro, which probarCampo shows in a box instead of adding to the
    // results.
    static const QHash<QString, Tipo> tipos{
        {QStringLiteral("Numerico(Entero Largo)"), Tipo::EnteroLargo},
        {QStringLiteral("Numerico(Entero)"), Tipo::Entero},
        {QStringLiteral("Numerico(Doble)"), Tipo::Doble},
        {QStringLiteral("Texto"), Tipo::Texto},
        {QStringLiteral("Número"), Tipo::Numero},
        {QStringLiteral("Booleano"), Tipo::Booleano},
        {QStringLiteral("Fecha"), Tipo::Fecha},
        {QStringLiteral("CUIT"), Tipo::Cuit}};
    return tipos.value(tipo, Tipo::Otro);
}

// Lo que la pasada de tipos necesita de una fila del formato, calculado una vez por pasada.
struct ReglaCampo {
    // Members are initialised in the order they are declared, so nombreTipo has to stay ahead of
    // tipo, which is worked out from it. A null bound converts to 0 in mi or ma, so those two mean
    // something only when hayMi or hayMa is true.
    explicit ReglaCampo(const CampoFormato& c)
        : campo(c),
          concepto(c.conCepto.trimmed()),
          nombreTipo(c.tipo.trimmed()),
          tipo(tipoDe(nombreTipo)),
          hayMi(!c.valorMi.isNull()),
          hayMa(!c.valorMa.isNull()),
          mi(c.valorMi.toDouble()),
          ma(c.valorMa.toDouble()) {}
    CampoFormato campo;
    QString concepto;
    QString nombreTipo;
    Tipo tipo;
    bool hayMi;
    bool hayMa;
    double mi;
    double ma;
};

bool enRango(QStringView v, double minimo, double maximo) {
    // This test has to come first because NumeroInicial gives 0 for text without digits, and 0
    // would pass as being within the range.
    if (!EsNumerico(v)) {
        return false;
    }
    const double numero = NumeroInicial(v);
    return numero >= minimo && numero <= maximo;
}

// One object serves the whole pass. indices keeps each list after its first use, so the database
// is asked once per list and not once per line, and hayError, once set, stays set until
// verificarTipos reads it.
struct PruebaTipos {
    ControlImportacion& c;
    QHash<int, QList<ValorIndice>> indices;
    bool hayError = false;

    void error(const QString& mensaje) {
        c.agregarResultado(mensaje);
        hayError = true;
    }

    void probarCampo(const ReglaCampo& r, QStringView valor, qint64 n) {
        // The list, the bounds and the type are checked independently, so one field can leave up
        // to three messages for the same line.
        const CampoFormato& campo = r.campo;
        // Los textos de los mensajes se arman sólo cuando hay un error.
        auto datos = [&] {
            return prefijoTipos(n) + QStringLiteral("los datos del concepto '") + r.concepto;
        };
        auto posiciones = [&] {
            return QStringLiteral("y no coincide con (") + QString::number(campo.desde) +
                   QStringLiteral("..") + QString::number(campo.hasta) + QStringLiteral(").");
        };
        auto mensajeTexto = [&] {
            return datos() + QStringLiteral("' deben tener una longitud de ") +
                   QString::number(campo.longitud) + QStringLiteral(" caracteres, ") + posiciones();
        };

        // Only a positive esindice names a list; 0, which is also what a null becomes, means the
        // field has none. A list with no entries matches nothing, so any value is then an error.
        if (campo.esindice > 0) {
            auto it = indices.find(campo.esindice);
            if (it == indices.end()) {
                it = indices.insert(campo.esindice,
                                    LeerIndices(c.sesion.conexionSistema, campo.esindice));
            }
            bool coincide = false;
            for (const ValorIndice& v : *it) {
                if (coincideIndice(v.valorposible, valor)) {
                    coincide = true;
                    break;
                }
            }
            if (!coincide) {
                QString lista;
                for (const ValorIndice& v : *it) {
                    lista += QStringLiteral(" - (") + textoValorPosible(v.valorposible) +
                             QStringLiteral(" = '") + v.descripcion + QStringLiteral("')") + kSalto;
                }
                error(datos() + QStringLiteral("' debe ser uno de los siguientes indices: ") +
                      kSalto + lista + kSalto);
            }
        }

        if (r.hayMi || r.hayMa) {
            const double numero = NumeroInicial(valor);
            auto inicio = [&] {
                return prefijoTipos(n) + QStringLiteral("el concepto '") + r.concepto +
                       QStringLiteral("' vale ") + valor.toString();
            };
            if (r.hayMi && r.hayMa) {
                // Both limits are allowed values. With 1 and 12, "00" reads as 0 and is reported
                // with "(1..12)", while "01" and "12" pass. Text without digits counts as 0.
                if (numero < r.mi || numero > r.ma) {
                    error(inicio() + QStringLiteral(", y debe estar en el rango (") +
                          textoNumero(campo.valorMi) + QStringLiteral("..") +
                          textoNumero(campo.valorMa) + QStringLiteral(")"));
                }
            } else if (r.hayMi) {
                if (numero < r.mi) {
                    error(inicio() + QStringLiteral(", y debe ser mayor que ") +
                          textoNumero(campo.valorMi));
                }
            } else if (numero > r.ma) {
                error(inicio() + QStringLiteral(", y debe ser menor que ") +
                      textoNumero(campo.valorMa));
            }
        }

        switch (r.tipo) {
            case Tipo::EnteroLargo:
                if (!enRango(Normalizado(valor).vista(), -2147483648.0, 2147483647.0)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Entero Largo) ") +
                          posiciones());
                }
                break;
            case Tipo::Entero:
                if (!enRango(valor, -32768.0, 32767.0)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Entero) ") +
                          posiciones());
                }
                break;
            case Tipo::Doble: {
                double numero = 0;
                // Either decimal mark is accepted here: "12.5" and "12,5" both read as 12.5. Only
                // numbers are compared with the maximum, so a field gets one message or the other.
                if (!LeerNumero(Normalizado(valor).vista(), numero)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Doble) ") +
                          posiciones());
                } else if (numero > kMaximoDoble) {
                    error(datos() + QStringLiteral("' superan el valor máximo permitido."));
                }
                break;
            }
            case Tipo::Texto:
                // The value was cut to at most hasta - desde + 1 characters. When longitud equals
                // that width, it can fall short only because the line ends inside the field.
                if (valor.size() < campo.longitud) {
                    error(mensajeTexto());
                }
                break;
            case Tipo::Numero: {
                const Normalizado v(valor);
                // Changing the point for a comma does not alter the length, so this test gives the
                // same answer as it would on the raw value.
                if (v.vista().size() < campo.longitud) {
                    error(mensajeTexto());
                } else if (!EsNumerico(v.vista())) {
                    error(datos() + QStringLiteral("' debe ser un número de longitud ") +
                          QString::number(campo.longitud) + QStringLiteral(" ") + posiciones());
                }
                break;
            }
            case Tipo::Booleano:
                if (!esBooleano(valor)) {
                    error(datos() + QStringLiteral("' deben ser booleano ('0' ó '1')"));
                }
                break;
            case Tipo::Fecha:
                if (!EsFecha(valor)) {
                    error(datos() + QStringLiteral("' deben ser fecha ('dd/mm/aaaa' ó 'dd/mm/aa' "
                                                   "ó 'dd-mm-aaaa' ó 'dd-mm-aa')"));
                }
                break;
            case Tipo::Cuit:
                if (!esCuit(valor)) {
                    error(datos() + QStringLiteral("' deben ser CUIT ('99-99999999-9' ó '99 "
                                                   "99999999 9' ó '99999999999')"));
                }
                break;
            case Tipo::Otro:
                c.caja(QStringLiteral("SE DEBE ACTUALIZAR EL CODIGO FUENTE PARA QUE ACEPTE EL "
                                      "TIPO DE DATOS ") +
                           r.nombreTipo,
                       QString(), CajaSistema::Icono::Ninguno);
                break;
        }
    }
};

}  // namespace

void verificarTipos(ControlImportacion& c, const QString& ruta) {
    try {
        // El formato se lee una vez por pasada; los mensajes son los mismos que leyéndolo
        // en cada línea.
        QList<ReglaCampo> reglas;
        // Takes the last column that the format reaches, never less than 1024: a largest hasta of
        // 60 gives 1024 and one of 1500 gives 1500.
        qsizetype maximo = 1024;
        for (const CampoFormato& campo : LeerFormato(c.sesion.conexionSistema, true)) {
            reglas << ReglaCampo(campo);
            maximo = qMax<qsizetype>(maximo, campo.hasta);
        }
        LectorLineas lector(maximo);
        QString errorApertura;
        if (!lector.Abrir(ruta, errorApertura)) {
            // Every failure of this pass and of importarParcelas that arrives as ErrorBase ends in
            // the handler below, so the run is closed in one place.
            throw ErrorBase(53, errorApertura);
        }
        c.progresoMinimo(0);
        c.progresoMaximo(c.lineasLeidas);
        c.progresoValor(0);
        c.estadoImportacion(QStringLiteral("Verificando tipos..."));
        PruebaTipos prueba{c, {}, false};
        qint64 n = 0;
        while (lector.Leer()) {
            ++n;
            c.progresoValor(n);
            const QString& linea = lector.Texto();
            for (const ReglaCampo& regla : reglas) {
                const CampoFormato& campo = regla.campo;
                // A width of 0, with hasta = desde - 1, is allowed and gives an empty value. A
                // wider gap would give a negative length below, so it stops the run instead.
                if (campo.desde < 1 || campo.hasta < campo.desde - 1) {
                    throw errorArgumento();
                }
                // With desde 5 and hasta 8, the line "123456" gives "56", and a line of 4
                // characters gives an empty view. Blanks are kept here, unlike in
                // importarParcelas, because the length checks count them.
                const QStringView valor = campo.desde - 1 < linea.size()
                                              ? QStringView(linea)
                                                    .mid(campo.desde - 1)
                                                    .left(campo.hasta - campo.desde + 1)
                                              : QStringView();
                prueba.probarCampo(regla, valor, n);
            }
            // This loop does not test the cancel flag. A request that arrives here is seen by
            // importarParcelas, whose reading loop tests it before its first line.
            c.permitirEventos();
        }
        if (lector.Fallo()) {
            // A failed read also makes Leer() return false, so without this test a file read
            // halfway would go on to be imported as if it were complete.
            throw ErrorBase(3043, lector.DescripcionFallo());
        }
        lector.Cerrar();
        if (prueba.hayError) {
            c.punteroEspera(false);
            c.mostrarResultado(false);
            return;
        }
        importarParcelas(c, ruta);
        // importarParcelas returns nothing: for an empty file or rejected lines it leaves this
        // flag false, and the run is closed here. In its other endings it closes the run itself or
        // throws.
        if (!c.sesion.importacionValida) {
            c.ImportarF(false);
            c.mostrarResultado(false);
        }
    } catch (const ErrorBase& e) {
        // When the exception comes from importarParcelas, its guard has already rolled back the
        // open transactions by the time this runs.
        c.agregarResultado(QStringLiteral("Error verificando datos: ") + e.descripcion());
        c.ImportarF(false);
        c.punteroEspera(false);
        c.mostrarResultado(false);
    }
}

// ------------------------------------------------------------------ pasada de importación

namespace {

// Columnas de la tabla de paso en el orden del formato (orden 1 a 16).
const std::array<const char*, 16> kColumnas{"par_Planilla", "par_Pdo",  "par_Pda",  "par_ParN",
                                            "par_ParL",     "par_SubP", "par_Circ", "par_Secc",
                                            "par_ChaN",     "par_ChaL", "par_QtaN", "par_QtaL",
                                            "par_FraN",     "par_FraL", "par_MzaN", "par_MzaL"};
// Los campos numéricos (orden 1, 2, 3, 4, 7, 9, 11, 13 y 15).
constexpr std::array<bool, 16> kNumerico{true, true,  true, true,  false, false, true, false,
                                         true, false, true, false, true,  false, true, false};

qint64 contarParcelas(CBaseDatos& base, bool& ok) {
    try {
        const QVariant v =
            base.Escalar(QStringLiteral("Select count(*) As Conta from parcelas where true"));
        ok = true;
        return v.toLongLong();
    } catch (const ErrorBase&) {
        // The -1 is not a usable count; the caller compares the two counts only when both calls
        // set ok.
        ok = false;
        return -1;
    }
}

QString sentenciaInsercion() {
    // Columns and values pair up by position, and ExpresionNomenclatura fills par_Nomen from the
    // same row. The three parameters are, in this order, the cuit, the numero and the import
    // stamp.
    return QStringLiteral(
               "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
               "par_ParL, par_SubP, par_EstBa, par_EstEd, par_EstEC, par_Actividad, par_Nomen, "
               "par_Circ, par_Secc, par_ChaN, par_ChaL, par_QtaN, par_QtaL, par_FraN, par_FraL, "
               "par_MzaN, par_MzaL, par_Calle, par_Nro, par_Medio, par_Localidad, par_CodPo, "
               "par_Fecha, par_NoUbicada, par_Cargado, fechaImportacion) "
               "SELECT ?, ?, par_planilla, par_pdo, par_pda, par_parN, par_parL, par_subp, "
               "FALSE, FALSE, FALSE, FALSE, ") +
           ExpresionNomenclatura() +
           QStringLiteral(
               ", par_circ, par_secc, par_chaN, par_chaL, par_qtaN, par_qtaL, par_fraN, "
               "par_fraL, par_mzaN, par_mzaL, '', 0, FALSE, '', 0, NULL, FALSE, FALSE, ? "
               "FROM importacion");
}

}  // namespace

void borrarImportados(ControlImportacion& c, const QDateTime& sello) {
    // Removes the rows that this run has already committed, which a rollback can no longer reach.
    // The stamp that importarParcelas wrote in fechaImportacion tells them from earlier imports. A
    // failure is shown in a box and not thrown, so the caller can still finish its own ending.
    CBaseDatos& local = c.sesion.conexionLocal;
    const QString criterio =
        c.sesion.condicionActual + QStringLiteral(" and fechaimportacion=") + LiteralSql(sello);
    bool abierta = false;
    try {
        if (!CFormulario::ExisteRegistro(local, QStringLiteral("parcelas"), criterio)) {
            return;
        }
        local.IniciarTransaccion();
        abierta = true;
        local.Ejecutar(QStringLiteral("DELETE FROM parcelas WHERE ") + criterio);
        local.ConfirmarTransaccion();
    } catch (const ErrorBase&) {
        c.caja(QStringLiteral("No se pudo Borrar los Registros Importados"),
               QStringLiteral("Aviso"), CajaSistema::Icono::Error);
        // The existence check may fail before any transaction has begun, and then there is nothing
        // to undo.
        if (abierta) {
            try {
                local.DeshacerTransaccion();
            } catch (const ErrorBase&) {
            }
        }
    }
}

void importarParcelas(ControlImportacion& c, const QString& ruta) {
    Sesion& s = c.sesion;
    CBaseDatos& local = s.conexionLocal;
    // Cualquier salida, también por excepción, deja la base sin transacciones abiertas.
    GuardiaTransaccion guardia(local);

    // 1. Comienzo.
    s.importacionValida = true;
    c.capturaTeclado(true);
    // Every row of the run carries this same stamp, cut to whole seconds. The insertion and
    // borrarImportados must both receive this one value, because the deletion finds the rows by
    // equality.
    const QDateTime ahora = s.Ahora();
    const QDateTime sello(ahora.date(),
                          QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    // Los bloques de 100 líneas son puntos de guardado dentro de una transacción exterior:
    // el disco se escribe una vez y cancelar deshace sólo el bloque abierto.
    local.IniciarTransaccion();
    // An earlier run that was cancelled or had errors may have left rows here, and they would
    // spoil the count of distinct parcels. If this run throws, the guard undoes this deletion too.
    local.Ejecutar(QStringLiteral("DELETE FROM importacion"));
    LectorLineas lector(kLargoMaximo + 4);
    QString errorApertura;
    if (!lector.Abrir(ruta, errorApertura)) {
        throw ErrorBase(53, errorApertura);
    }
    // Truncate makes the log describe this run alone. If it cannot be created the run stops before
    // any line is read.
    QFile registro(s.Ruta(QStringLiteral("InconImport.txt")));
    if (!registro.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw ErrorBase(75, QStringLiteral("No se pudo crear el archivo '%1' (%2).")
                                .arg(registro.fileName(), registro.errorString()));
    }
    const QList<CampoFormato> formato = LeerFormato(s.conexionSistema, true);

    qint32 linea = 0;
    qint64 leidos = 0;
    c.progresoMaximo(lector.Tamano());
    c.progresoMinimo(0);
    bool errorLinea = false;
    c.estadoImportacion(QStringLiteral("Leyendo registros ... "));
    bool nuevoBloque = true;
    c.filasAgregadas = 0;
    bool bloqueAbierto = false;

    // Puts the same text in the results and in the log. linea is captured by reference, so it is
    // the number of the current line: "Error en reg. 12 - Longitud de registro Erronea".
    auto anotar = [&](const QString& mensaje) {
        const QString texto = QStringLiteral("Error en reg. ") + QString::number(linea) +
                              QStringLiteral(" ") + mensaje;
        c.agregarResultado(texto);
        registro.write(texto.toLatin1());
        registro.write("\r\n");
    };
    auto cerrarArchivos = [&] {
        lector.Cerrar();
        registro.close();
    };

    // Los campos son vistas sobre la línea leída; un campo sin fila en el formato queda vacío.
    std::array<QStringView, 16> campos;
    // Owns the text behind the views of the fields from order 9 on, so it must live as long as
    // campos is read. The other views point into the reader's line and are good only until the
    // next Leer().
    std::array<QString, 16> mayus;
    std::array<qint32, 16> numeros{};
    const qint64 cuit = s.cuitActual.toLongLong();
    {
        // Parameters 1 and 2 are the cuit and the numero; the field of order n goes to parameter n
        // + 2, so order 1 is the third and order 16 the eighteenth. The enclosing scope finalizes
        // the four statements before the commit that follows a complete read.
        Sentencia alta(local,
                       QStringLiteral("INSERT INTO importacion (cuit, numero, par_Planilla, "
                                      "par_Pdo, par_Pda, par_ParN, par_ParL, par_SubP, par_Circ, "
                                      "par_Secc, par_ChaN, par_ChaL, par_QtaN, par_QtaL, "
                                      "par_FraN, par_FraL, par_MzaN, par_MzaL) VALUES "
                                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // Cada bloque es un punto de guardado dentro de la transacción exterior; se preparan
        // una vez porque hay uno cada 100 líneas.
        Sentencia abrirBloque(local, QStringLiteral("SAVEPOINT bloque_importacion"));
        Sentencia confirmarBloque(local, QStringLiteral("RELEASE bloque_importacion"));
        Sentencia deshacerBloque(local, QStringLiteral("ROLLBACK TO bloque_importacion"));
        auto deshacer = [&] {
            // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so a RELEASE
            // is needed to remove it.
            deshacerBloque.ejecutar();
            confirmarBloque.ejecutar();
        };
        // 2. Lectura y paso a la tabla intermedia.
        while (!c.cancelar && lector.Leer()) {
            leidos += lector.Largo();
            ++linea;
            c.progresoValor(leidos);
            c.permitirEventos();
            if (lector.Largo() > kLargoMaximo) {
                // A rejected line does not stop the reading, so one run reports all such lines.
                // errorLinea then keeps every row out of parcelas, including those of the correct
                // lines.
                anotar(QStringLiteral("- Longitud de registro Erronea"));
                errorLinea = true;
                continue;
            }
            try {
                const QString& texto = lector.Texto();
                for (const CampoFormato& campo : formato) {
                    if (campo.orden < 1 || campo.orden > 16) {
                        continue;
                    }
                    if (campo.desde < 1 || campo.hasta < campo.desde - 1) {
                        throw errorArgumento();
                    }
                    const size_t i = static_cast<size_t>(campo.orden - 1);
                    // For order 10, a cut of " a " is trimmed and stored as "A"; below order 9 the
                    // letters keep their case. Clamping the start makes a short line give an empty
                    // field.
                    const QStringView corte =
                        QStringView(texto).mid(qMin<qsizetype>(campo.desde - 1, texto.size()),
                                               campo.hasta - campo.desde + 1);
                    const QStringView limpio = recortar(corte);
                    if (campo.orden >= 9) {
                        mayusculas(limpio, mayus[i]);
                        campos[i] = mayus[i];
                    } else {
                        campos[i] = limpio;
                    }
                }
                bool conPunto = false;
                // This has to run before the numeric test, because EsNumerico takes a point
                // between digits as a thousands mark and would let "1.234" through as 1234. A
                // point in a text field rejects the line as well.
                for (const QStringView t : campos) {
                    conPunto = conPunto || t.contains(QLatin1Char('.'));
                }
                if (conPunto) {
                    anotar(
                        QStringLiteral("- El separador decimal debe ser la coma, o hay algun "
                                       "punto en el archivo de importación"));
                    errorLinea = true;
                    continue;
                }
                bool noNumerico = false;
                for (size_t i = 0; i < campos.size(); ++i) {
                    // An empty field is not numeric, so a blank number rejects the line. For the
                    // same reason the format must have a row for each of the nine numeric orders.
                    noNumerico = noNumerico || (kNumerico[i] && !EsNumerico(campos[i]));
                }
                if (noNumerico) {
                    anotar(QStringLiteral("- Existe un Campo que no es Numérico"));
                    errorLinea = true;
                    continue;
                }
                for (size_t i = 0; i < campos.size(); ++i) {
                    if (kNumerico[i]) {
                        numeros[i] = convertirLargo(campos[i]);
                    }
                }
                if (nuevoBloque) {
                    // The savepoint is opened by the first line that is actually stored, so a
                    // stretch of rejected lines opens none.
                    abrirBloque.ejecutar();
                    nuevoBloque = false;
                    bloqueAbierto = true;
                }
                alta.entero(1, cuit);
                alta.entero(2, s.numeroActual);
                for (size_t i = 0; i < campos.size(); ++i) {
                    if (kNumerico[i]) {
                        alta.entero(static_cast<int>(i) + 3, numeros[i]);
                    } else {
                        alta.texto(static_cast<int>(i) + 3, campos[i]);
                    }
                }
                alta.ejecutar();
                ++c.filasAgregadas;
                if (linea % kLineasPorBloque == 0) {
                    confirmarBloque.ejecutar();
                    nuevoBloque = true;
                    bloqueAbierto = false;
                }
            } catch (const ErrorBase&) {
                // The open block is undone before leaving the loop, and clearing the flag keeps
                // the code after the loop from undoing it twice. Unlike a rejected line, this ends
                // the reading.
                if (bloqueAbierto) {
                    deshacer();
                    bloqueAbierto = false;
                }
                anotar(QStringLiteral("- No se puede repetir la planilla para el Trimestre"));
                errorLinea = true;
                break;
            }
            if (c.cancelar) {
                // The open block must be undone before the commit below, which would otherwise
                // keep its rows along with those of the confirmed blocks.
                if (bloqueAbierto) {
                    deshacer();
                }
                // Los bloques ya confirmados quedan hasta la próxima corrida.
                local.ConfirmarTransaccion();
                c.caja(QStringLiteral("Proceso cancelado"), QStringLiteral("Aviso"),
                       CajaSistema::Icono::Ninguno);
                c.ImportarF(false);
                cerrarArchivos();
                return;
            }
        }
        // El bloque que quedó abierto se confirma con el resto, salvo que haya errores.
        if (bloqueAbierto && !lector.Fallo()) {
            // Only the block still open is affected; blocks released earlier stay in the table.
            // After a failed read nothing is done here, because the exception below makes the
            // guard roll back everything.
            if (errorLinea) {
                deshacer();
            } else {
                confirmarBloque.ejecutar();
            }
            bloqueAbierto = false;
        }
    }
    // Un error de lectura a mitad del archivo no se toma por un final: la corrida falla.
    if (lector.Fallo()) {
        throw ErrorBase(3043, lector.DescripcionFallo());
    }

    // 3. Fin de la lectura.
    lector.Cerrar();
    if (!errorLinea) {
        local.ConfirmarTransaccion();
        // With no rejected lines there is one row per line read, so fewer distinct keys than lines
        // means a repeated parcel: 10 lines of which two share the six columns give 9 against 10.
        // No rows at all, as with an empty file, is not a duplicate but makes the import invalid.
        const qint64 distintas =
            local
                .Escalar(QStringLiteral("SELECT count(*) FROM (Select Distinct par_planilla,"
                                        "par_pdo,par_pda,par_parN,par_parL,par_subp From "
                                        "importacion)"))
                .toLongLong();
        if (distintas == 0) {
            registro.close();
            s.importacionValida = false;
        } else if (distintas != linea) {
            registro.close();
            c.agregarResultado(
                QStringLiteral("Error: Línea duplicada en el archivo de importación"));
            c.cancelarImportacion();
            return;
        }
    } else {
        local.ConfirmarTransaccion();
        s.importacionValida = false;
    }

    // 4. Inserción.
    if (s.importacionValida && !errorLinea) {
        c.lineasLeidas = linea;
        c.progresoMinimo(0);
        c.estadoImportacion(QStringLiteral("Verificando carga..."));
        qint64 filas = 0;
        try {
            filas = local.Escalar(QStringLiteral("SELECT count(*) FROM importacion")).toLongLong();
        } catch (const ErrorBase&) {
            filas = 0;
        }
        if (filas > 0) {
            c.progresoMaximo(filas);
            bool contado = false;
            // Taken before the transaction so that it can be compared with the count after it; an
            // equal count means that nothing was added.
            const qint64 antes = contarParcelas(local, contado);
            bool insertado = false;
            int numeroFallo = 0;
            QString descripcionFallo;
            bool abierta = false;
            try {
                // The transaction of the reading was committed above, so the insertion has its own
                // and can be undone without losing the rows of importacion.
                local.IniciarTransaccion();
                abierta = true;
                if (c.cancelar) {
                    local.DeshacerTransaccion();
                    c.ImportarF(false);
                    registro.close();
                    return;
                }
                // A single statement moves all the rows, so one repeated key makes all of them
                // fail and no part of the file stays in parcelas.
                local.Ejecutar(sentenciaInsercion(),
                               {cuit, s.numeroActual, TextoFechaMotor(sello)});
                local.ConfirmarTransaccion();
                abierta = false;
                insertado = true;
            } catch (const ErrorBase& e) {
                // Ni un alta a medias ni una confirmación fallida quedan abiertas.
                numeroFallo = e.numero();
                descripcionFallo = e.descripcion();
                // abierta goes back to false only after the commit returns, so a commit that
                // throws is rolled back too. An error in the rollback is swallowed because the
                // number and text saved above hold the real cause.
                if (abierta) {
                    try {
                        local.DeshacerTransaccion();
                    } catch (const ErrorBase&) {
                    }
                }
            }
            // The insertion ran as one statement with no chance to attend to events, so they are
            // forced here. An ESC pressed meanwhile then reaches the cancel test below.
            c.permitirEventos(true);
            bool recontado = false;
            const qint64 despues = contarParcelas(local, recontado);
            // The counts decide only when both could be obtained; if either query failed, the
            // absence of an exception in the insertion is enough.
            if (!insertado || (contado && recontado && despues == antes)) {
                registro.close();
                if (!insertado && numeroFallo != ErroresMotor::Duplicado) {
                    // Un fallo que no es de clave repetida se informa con su causa.
                    c.agregarResultado(QStringLiteral("Error verificando datos: ") +
                                       descripcionFallo);
                } else {
                    c.agregarResultado(
                        QStringLiteral("Error: Ya fué Importado anteriormente el archivo "
                                       "seleccionado o algunas de sus líneas"));
                }
                c.cancelarImportacion();
                return;
            }
            if (c.cancelar) {
                c.caja(QStringLiteral("Proceso cancelado"), QStringLiteral("Aviso"),
                       CajaSistema::Icono::Ninguno);
                registro.close();
                c.ImportarF(false);
                // The rows are already committed at this point, so cancelling has to delete them
                // by their stamp.
                borrarImportados(c, sello);
                return;
            }
        }
    }

    // 5. Cierre.
    registro.close();
    // With a cancel request, this point is reached only by runs that skipped the insertion, since
    // that step makes its own test and returns.
    if (c.cancelar) {
        c.caja(QStringLiteral("Proceso cancelado"), QStringLiteral("Aviso"),
               CajaSistema::Icono::Ninguno);
        c.ImportarF(false);
        borrarImportados(c, sello);
        return;
    }
    try {
        // A failure here is ignored because the next run empties the table before it reads
        // anything.
        local.Ejecutar(QStringLiteral("DELETE FROM importacion"));
    } catch (const ErrorBase&) {
    }
    // The only path that ends the run as a success: no rejected line, at least one row stored, and
    // the flag still true.
    if (!errorLinea && c.filasAgregadas != 0 && s.importacionValida) {
        c.estadoImportacion(QStringLiteral("Proceso de Importacion Finalizado...."));
        c.caja(QStringLiteral("Importación Correcta") + QLatin1Char('\r') +
                   QStringLiteral("Cantidad de Lineas Leidas: ") + QString::number(linea),
               QStringLiteral("Aviso"), CajaSistema::Icono::Ninguno);
        c.ImportarF(true);
    } else {
        // In each case that arrives here importacionValida is false, so verificarTipos, on return,
        // ends the run as failed and shows the results.
        borrarImportados(c, sello);
        c.estadoImportacion(QStringLiteral("Hubo Error en la Importación ...."));
    }
    c.punteroEspera(false);
}
