#include "data/Migracion.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "history/Historial.h"
#include "services/CBaseDatos.h"
#include "services/CopiaServidor.h"
#include "services/Transaccion.h"

namespace migracion {

const QString kSinServidor = QStringLiteral(
    "Calix.ini no nombra un servidor: migrar copia entre Calix.mdb y la base de la sección "
    "[BaseDatos] con motor=postgresql, servidor=, base= y usuario=.");

namespace {

// Cómo se leen, se escriben y se resumen los valores de una columna en los dos motores.
enum class Clase {
    Entero,
    Real,
    Texto,
    // Los valores de antes y después del historial: en el archivo con su tipo, en el servidor
    // como texto.
    Cualquiera
};

struct Columna {
    QString nombre;
    Clase clase;
};

struct Tabla {
    QString nombre;
    QList<Columna> columnas;
    QStringList orden;  // el orden de lectura: la clave, o el rowid si no tiene
    // Las tablas del esquema conservan su rowid (en el servidor, la columna rowid): el orden de
    // las filas sin clave y la identidad que usa el listado no cambian al mudarse.
    bool conRowid = false;
    QString identidad;  // columna de identidad en el servidor, que sigue después de la copia
    bool porLote = false;
};

Clase claseDe(TipoCampo tipo) {
    switch (tipo) {
        case TipoCampo::Doble:
            return Clase::Real;
        case TipoCampo::Entero:
        case TipoCampo::EnteroLargo:
        case TipoCampo::SiNo:
            return Clase::Entero;
        case TipoCampo::FechaHora:
        case TipoCampo::Texto:
            break;
    }
    return Clase::Texto;
}

Tabla deDefinicion(const TablaDef& d) {
    Tabla t{d.nombre, {}, d.clave, true, QStringLiteral("rowid"), false};
    for (const CampoDef& c : d.campos) {
        t.columnas.append({c.nombre, claseDe(c.tipo)});
    }
    if (t.orden.isEmpty()) {
        t.orden << QStringLiteral("rowid");
    }
    // Los lotes son los de Varesta y los que tienen parcelas.
    t.porLote = d.nombre == QLatin1String("Varesta") || d.nombre == QLatin1String("Parcelas");
    return t;
}

Tabla historialDe(const char* nombre, const QStringList& enteras, const QStringList& otras,
                  Clase claseOtras, const QStringList& orden, const char* identidad) {
    Tabla t{QString::fromLatin1(nombre), {}, orden, false, QString::fromLatin1(identidad), false};
    for (const QString& c : enteras) {
        t.columnas.append({c, Clase::Entero});
    }
    for (const QString& c : otras) {
        t.columnas.append({c, claseOtras});
    }
    return t;
}

// Todas las tablas de la base menos ReservaParcela.
const QList<Tabla>& tablas() {
    static const QList<Tabla> lista = [] {
        QList<Tabla> l;
        for (const TablaDef& d : EsquemaLocal()) {
            l << deDefinicion(d);
        }
        l << deDefinicion(TablaGeneracionEnCurso());
        const QString id = QStringLiteral("id");
        l << historialDe("HistorialOperadores", {id}, {QStringLiteral("nombre")}, Clase::Texto,
                         {id}, "id");
        l << historialDe(
            "HistorialEventos",
            {id, QStringLiteral("entidad"), QStringLiteral("lote"), QStringLiteral("planilla"),
             QStringLiteral("partido"), QStringLiteral("partida"), QStringLiteral("parcela"),
             QStringLiteral("operador"), QStringLiteral("instante"), QStringLiteral("tipo"),
             QStringLiteral("referencia"), QStringLiteral("cantidad")},
            {QStringLiteral("detalle")}, Clase::Texto, {id}, "id");
        l << historialDe("HistorialCambios", {QStringLiteral("evento"), QStringLiteral("columna")},
                         {QStringLiteral("antes"), QStringLiteral("despues")}, Clase::Cualquiera,
                         {QStringLiteral("evento"), QStringLiteral("columna")}, "");
        for (const TablaDef& d : supervision::TablasSupervision()) {
            l << deDefinicion(d);
        }
        return l;
    }();
    return lista;
}

// Los códigos de columna del historial cuyo valor es un entero en Parcelas: en el servidor
// viajan como texto y al volver al archivo se guardan otra vez como enteros, como los escribe
// el historial.
const std::vector<bool>& columnasEnteras() {
    static const std::vector<bool> enteras = [] {
        std::vector<bool> v;
        const TablaDef& parcelas = TablaEsquema(QStringLiteral("Parcelas"));
        for (const QString& nombre : historial::ColumnasSeguidas()) {
            bool entera = false;
            for (const CampoDef& c : parcelas.campos) {
                if (c.nombre == nombre) {
                    entera = claseDe(c.tipo) == Clase::Entero;
                }
            }
            v.push_back(entera);
        }
        return v;
    }();
    return enteras;
}

QString listaColumnas(const Tabla& t) {
    QStringList nombres;
    if (t.conRowid) {
        nombres << QStringLiteral("rowid");
    }
    for (const Columna& c : t.columnas) {
        nombres << c.nombre;
    }
    return nombres.join(QStringLiteral(", "));
}

// La lectura en el orden de la clave. El servidor ordena los textos por su intercalación; con
// "C" los ordena por bytes, como el archivo.
QString sentenciaLectura(const Tabla& t, bool servidor) {
    QStringList orden;
    for (const QString& o : t.orden) {
        bool texto = false;
        for (const Columna& c : t.columnas) {
            texto = texto || (c.nombre == o && c.clase == Clase::Texto);
        }
        orden << (servidor && texto ? o + QStringLiteral(" COLLATE \"C\"") : o);
    }
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(listaColumnas(t), t.nombre, orden.join(QStringLiteral(", ")));
}

// ---- Forma canónica de una fila: la misma en los dos motores. Cada valor como texto (los
// enteros en decimal, los reales en la forma más corta que vuelve al mismo número, los textos en
// UTF-8 con \, tabulador y saltos escapados), nulo como \N, separados por tabuladores; la fila
// termina con un salto.

QByteArray textoReal(double d) {
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

void anexarEntero(QByteArray& linea, qint64 n) {
    char cifras[24];
    const auto fin = std::to_chars(cifras, cifras + sizeof cifras, n).ptr;
    linea.append(cifras, fin - cifras);
}

void escapar(QByteArray& linea, QByteArrayView texto) {
    // Casi ningún texto tiene algo que escapar: va entero.
    bool simple = true;
    for (const char ch : texto) {
        simple = simple && ch != '\\' && ch != '\t' && ch != '\n' && ch != '\r';
    }
    if (simple) {
        linea.append(texto);
        return;
    }
    for (const char ch : texto) {
        switch (ch) {
            case '\\':
                linea += "\\\\";
                break;
            case '\t':
                linea += "\\t";
                break;
            case '\n':
                linea += "\\n";
                break;
            case '\r':
                linea += "\\r";
                break;
            default:
                linea += ch;
        }
    }
}

void valorCanonico(QByteArray& linea, const QVariant& v) {
    if (v.isNull()) {
        linea += "\\N";
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            anexarEntero(linea, v.toLongLong());
            return;
        case QMetaType::Double:
            linea += textoReal(v.toDouble());
            return;
        default:
            escapar(linea, v.toString().toUtf8());
    }
}

void campoCanonico(QByteArray& linea, const Sentencia& s, int i, Clase clase) {
    switch (clase) {
        case Clase::Entero:
            if (const auto n = s.enteroGuardado(i)) {
                anexarEntero(linea, *n);
            } else {
                valorCanonico(linea, s.columna(i));
            }
            return;
        case Clase::Real: {
            const QVariant v = s.columna(i);
            if (v.isNull()) {
                linea += "\\N";
            } else {
                linea += textoReal(v.toDouble());
            }
            return;
        }
        case Clase::Texto: {
            const QByteArrayView t = s.textoUtf8(i);
            if (t.data() == nullptr) {
                linea += "\\N";
            } else {
                escapar(linea, t);
            }
            return;
        }
        case Clase::Cualquiera:
            valorCanonico(linea, s.columna(i));
            return;
    }
}

// ---- Resúmenes

using ClaveLote = std::pair<qint64, qint32>;

struct Acumulado {
    qint64 filas = 0;
    QCryptographicHash resumen{QCryptographicHash::Sha256};
};

struct Lectura {
    qint64 filas = 0;
    QByteArray resumen;
};

struct Lado {
    std::map<QString, Lectura> tablas;
    std::map<ClaveLote, Acumulado> lotes;
};

// Lee la tabla entera en orden, la resume y entrega cada fila a porFila (la copia).
Lectura recorrer(CBaseDatos& base, const Tabla& t, Lado& lado,
                 const std::function<void(Sentencia&)>& porFila = {}) {
    Sentencia s(base, sentenciaLectura(t, base.EsServidor()));
    const int desde = t.conRowid ? 1 : 0;
    const bool parcelas = t.nombre == QLatin1String("Parcelas");
    QCryptographicHash resumen(QCryptographicHash::Sha256);
    QByteArray linea;
    Lectura lectura;
    Acumulado* lote = nullptr;
    ClaveLote claveActual{-1, -1};
    while (s.paso()) {
        linea.resize(0);  // conserva la memoria de la fila anterior
        for (int i = 0; i < t.columnas.size(); ++i) {
            if (i > 0) {
                linea += '\t';
            }
            campoCanonico(linea, s, desde + i, t.columnas[i].clase);
        }
        linea += '\n';
        // Las parcelas se resumen por lote (más abajo); el de la tabla sale de los de sus lotes.
        if (!parcelas) {
            resumen.addData(linea);
        }
        ++lectura.filas;
        if (t.porLote) {
            // cuit y numero son las dos primeras columnas.
            const ClaveLote clave{std::llround(s.columna(desde).toDouble()),
                                  static_cast<qint32>(s.columna(desde + 1).toLongLong())};
            if (!lote || clave != claveActual) {
                lote = &lado.lotes[clave];
                claveActual = clave;
            }
            if (parcelas) {
                ++lote->filas;
                lote->resumen.addData(linea);
            }
        }
        if (porFila) {
            porFila(s);
        }
    }
    if (parcelas) {
        for (auto& [clave, acumulado] : lado.lotes) {
            resumen.addData(acumulado.resumen.result());
        }
    }
    lectura.resumen = resumen.result().toHex();
    lado.tablas[t.nombre] = lectura;
    return lectura;
}

QList<LoteMigrado> lotesDe(Lado& lado) {
    QList<LoteMigrado> lotes;
    for (auto& [clave, acumulado] : lado.lotes) {
        lotes.append(
            {clave.first, clave.second, acumulado.filas, acumulado.resumen.result().toHex()});
    }
    return lotes;
}

QString textoResumen(const QByteArray& resumen) {
    return QString::fromLatin1(resumen.left(16));
}

// Compara lo leído del destino con el origen; la primera diferencia se dice con el lote o la
// tabla que la tiene.
void comparar(Lado& origen, Lado& destino, const QString& nombreDestino, Resultado& resultado) {
    const QString nada = QStringLiteral(" No se copió nada.");
    const QList<LoteMigrado> deOrigen = lotesDe(origen);
    const QList<LoteMigrado> deDestino = lotesDe(destino);
    for (qsizetype i = 0; i < qMax(deOrigen.size(), deDestino.size()); ++i) {
        const LoteMigrado a = deOrigen.value(i, LoteMigrado{-1, -1, 0, {}});
        const LoteMigrado b = deDestino.value(i, LoteMigrado{-1, -1, 0, {}});
        if (a.cuit != b.cuit || a.numero != b.numero) {
            // Las dos listas van en orden: el menor de los dos falta del otro lado.
            const bool faltaEnDestino =
                b.cuit < 0 ||
                (a.cuit >= 0 && ClaveLote{a.cuit, a.numero} < ClaveLote{b.cuit, b.numero});
            const LoteMigrado& l = faltaEnDestino ? a : b;
            throw ErrorBase(ErroresMotor::Generico,
                            (faltaEnDestino ? QStringLiteral("El Varesta %1 del C.U.I.T. %2 no "
                                                             "llegó a %3.")
                                            : QStringLiteral("El Varesta %1 del C.U.I.T. %2 "
                                                             "apareció en %3 sin estar en el "
                                                             "origen."))
                                    .arg(l.numero)
                                    .arg(l.cuit)
                                    .arg(nombreDestino) +
                                nada);
        }
        if (a.parcelas != b.parcelas || a.resumen != b.resumen) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("El Varesta %1 del C.U.I.T. %2 no quedó igual en %3: "
                                           "%4 parcelas con resumen %5 en el origen, %6 con "
                                           "resumen %7 en el destino.")
                                    .arg(a.numero)
                                    .arg(a.cuit)
                                    .arg(nombreDestino)
                                    .arg(a.parcelas)
                                    .arg(textoResumen(a.resumen))
                                    .arg(b.parcelas)
                                    .arg(textoResumen(b.resumen)) +
                                nada);
        }
    }
    for (const Tabla& t : tablas()) {
        const Lectura& a = origen.tablas[t.nombre];
        const Lectura& b = destino.tablas[t.nombre];
        if (a.filas != b.filas || a.resumen != b.resumen) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("La tabla %1 no quedó igual en %2: %3 filas con "
                                           "resumen %4 en el origen, %5 con resumen %6 en el "
                                           "destino.")
                                    .arg(t.nombre, nombreDestino)
                                    .arg(a.filas)
                                    .arg(textoResumen(a.resumen))
                                    .arg(b.filas)
                                    .arg(textoResumen(b.resumen)) +
                                nada);
        }
        resultado.tablas.append({t.nombre, a.filas, a.resumen});
    }
    resultado.lotes = deOrigen;
}

// ---- Copia de una fila

void copiarAlServidor(const Tabla& t, Sentencia& s, CopiaServidor& copia) {
    if (t.conRowid) {
        copia.entero(s.enteroGuardado(0).value_or(0));
    }
    const int desde = t.conRowid ? 1 : 0;
    for (int i = 0; i < t.columnas.size(); ++i) {
        const int k = desde + i;
        switch (t.columnas[i].clase) {
            case Clase::Entero:
                if (const auto n = s.enteroGuardado(k)) {
                    copia.entero(*n);
                    continue;
                }
                break;
            case Clase::Real: {
                const QVariant v = s.columna(k);
                if (v.isNull()) {
                    copia.nulo();
                } else {
                    copia.textoUtf8(textoReal(v.toDouble()));
                }
                continue;
            }
            case Clase::Texto: {
                const QByteArrayView texto = s.textoUtf8(k);
                if (texto.data() == nullptr) {
                    copia.nulo();
                } else {
                    copia.textoUtf8(texto);
                }
                continue;
            }
            case Clase::Cualquiera:
                break;
        }
        // Un valor que no es del tipo de la columna (o uno del historial) va con su texto.
        const QVariant v = s.columna(k);
        if (v.isNull()) {
            copia.nulo();
        } else if (v.typeId() == QMetaType::Double) {
            copia.textoUtf8(textoReal(v.toDouble()));
        } else {
            copia.texto(v.toString());
        }
    }
    copia.finFila();
}

bool textoEntero(QStringView texto, qint64& n) {
    bool ok = false;
    n = texto.toLongLong(&ok);
    return ok && texto == QString::number(n);
}

void copiarAlArchivo(const Tabla& t, Sentencia& s, Sentencia& alta) {
    int p = 1;
    if (t.conRowid) {
        alta.entero(p++, s.enteroGuardado(0).value_or(0));
    }
    const int desde = t.conRowid ? 1 : 0;
    // En HistorialCambios, el código de la columna dice si el valor es un entero.
    bool cambioEntero = false;
    if (t.nombre == QLatin1String("HistorialCambios")) {
        const qint64 codigo = s.enteroGuardado(desde + 1).value_or(0);
        cambioEntero = codigo >= 1 && codigo <= qint64(columnasEnteras().size()) &&
                       columnasEnteras()[size_t(codigo - 1)];
    }
    for (int i = 0; i < t.columnas.size(); ++i, ++p) {
        const int k = desde + i;
        switch (t.columnas[i].clase) {
            case Clase::Entero:
                if (const auto n = s.enteroGuardado(k)) {
                    alta.entero(p, *n);
                } else {
                    alta.valor(p, s.columna(k));
                }
                break;
            case Clase::Real:
                alta.valor(p, s.columna(k));
                break;
            case Clase::Texto: {
                const QByteArrayView texto = s.textoUtf8(k);
                if (texto.data() == nullptr) {
                    alta.valor(p, QVariant());
                } else {
                    // La fila leída vive hasta el próximo paso: el alta la usa sin copiarla.
                    alta.textoUtf8(p, texto);
                }
                break;
            }
            case Clase::Cualquiera: {
                const QVariant v = s.columna(k);
                qint64 n = 0;
                if (cambioEntero && !v.isNull() && textoEntero(v.toString(), n)) {
                    alta.entero(p, n);
                } else {
                    alta.valor(p, v);
                }
                break;
            }
        }
    }
    alta.ejecutar();
}

// ---- Origen y destino

// Calix.mdb se abre de sólo lectura, con la misma revisión que el arranque (completa: se va a
// leer entero). Un archivo de una versión anterior se pone al día en una copia aparte, sin
// tocarlo.
void abrirArchivoOrigen(Sesion& sesion, CBaseDatos& archivo,
                        std::unique_ptr<QTemporaryDir>& aparte) {
    const QString ruta = sesion.RutaLocal();
    if (!QFileInfo(ruta).isFile()) {
        throw ErrorBase(ErroresMotor::NoEncontrado,
                        QStringLiteral("No existe %1: no hay nada que migrar.").arg(ruta));
    }
    int numero = 0;
    QString texto;
    if (archivo.Abrir(ruta, sesion.textoAcceso, false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    try {
        if (archivo.Escalar(QStringLiteral("PRAGMA quick_check")).toString() !=
            QStringLiteral("ok")) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
    } catch (const ErrorBase& e) {
        if (e.numero() == ErroresMotor::FormatoNoReconocido) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
        throw;
    }
    const auto existe = [&](const QString& tabla) {
        return archivo
                   .Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                           "type='table' AND name=? COLLATE NOCASE"),
                            {tabla})
                   .toInt() > 0;
    };
    for (const TablaDef& t : EsquemaLocal()) {
        if (!existe(t.nombre)) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
    }
    const int version = archivo.Escalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kVersionEsquema) {
        throw ErrorBase(ErroresMotor::FormatoNoReconocido,
                        QStringLiteral("%1 es de una versión más nueva de Calix: migre con esa "
                                       "versión.")
                            .arg(ruta));
    }
    bool alDia = version == kVersionEsquema;
    for (const Tabla& t : tablas()) {
        alDia = alDia && existe(t.nombre);
    }
    if (alDia) {
        return;
    }
    aparte = std::make_unique<QTemporaryDir>(sesion.Ruta(QStringLiteral("migrar-XXXXXX")));
    if (!aparte->isValid()) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        QStringLiteral("No se pudo crear una carpeta de paso en %1 para poner al "
                                       "día una copia de %2.")
                            .arg(sesion.carpetaAplicacion, ruta));
    }
    archivo.Ejecutar(QStringLiteral("VACUUM INTO ?"),
                     {aparte->filePath(QStringLiteral("Calix.mdb"))});
    archivo.Cerrar();
    Sesion copia(aparte->path());
    if (copia.conexionLocal.Abrir(copia.RutaLocal(), QString(), false, false, &numero, &texto) !=
        0) {
        throw ErrorBase(numero, texto);
    }
    MigrarColumnas(copia);
    copia.conexionLocal.Cerrar();
    if (archivo.Abrir(copia.RutaLocal(), QString(), false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
}

void exigirServidor(Sesion& sesion) {
    if (!sesion.conexionLocal.EstaAbierta() || !sesion.conexionLocal.EsServidor()) {
        throw ErrorBase(ErroresMotor::SinConexion, kSinServidor);
    }
}

QString nombresTablas() {
    QStringList nombres;
    for (const Tabla& t : tablas()) {
        nombres << t.nombre;
    }
    return nombres.join(QStringLiteral(", "));
}

// El destino en el servidor no tiene filas en ninguna de las tablas que se copian.
void exigirVacio(CBaseDatos& servidor) {
    for (const Tabla& t : tablas()) {
        const qint64 filas =
            servidor
                .Escalar(
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT 1) AS calix_q")
                        .arg(t.nombre))
                .toLongLong();
        if (filas > 0) {
            throw ErrorBase(ErroresMotor::YaExiste,
                            QStringLiteral("La base %1 del servidor ya tiene datos (tabla %2): "
                                           "migrar sólo copia a una base vacía. No se copió "
                                           "nada.")
                                .arg(servidor.Ruta(), t.nombre));
        }
    }
}

// Borra el archivo de paso (y su diario) si la copia no llegó a tomar su nombre.
class ArchivoDePaso {
  public:
    explicit ArchivoDePaso(QString ruta) : ruta_(std::move(ruta)) {}
    ~ArchivoDePaso() {
        if (!ruta_.isEmpty()) {
            QFile::remove(ruta_);
            QFile::remove(ruta_ + QStringLiteral("-journal"));
        }
    }
    ArchivoDePaso(const ArchivoDePaso&) = delete;
    ArchivoDePaso& operator=(const ArchivoDePaso&) = delete;
    const QString& ruta() const { return ruta_; }
    void Conservar() { ruta_.clear(); }

  private:
    QString ruta_;
};

QString nombreDePaso(const Sesion& sesion) {
    QTemporaryFile plantilla(sesion.Ruta(QStringLiteral("Calix.mdb.migrando-XXXXXX")));
    if (!plantilla.open()) {
        throw ErrorBase(
            ErroresMotor::SinPermiso,
            QStringLiteral("No se puede escribir en %1.").arg(sesion.carpetaAplicacion));
    }
    // La creación pide un archivo que no exista: sólo se toma el nombre.
    return plantilla.fileName();
}

}  // namespace

QStringList TablasMigradas() {
    QStringList nombres;
    for (const Tabla& t : tablas()) {
        nombres << t.nombre;
    }
    return nombres;
}

Resultado AlServidor(Sesion& sesion, const Opciones& opciones) {
    exigirServidor(sesion);
    CBaseDatos& servidor = sesion.conexionLocal;
    // La carpeta de paso vive más que la conexión que lee de ella.
    std::unique_ptr<QTemporaryDir> aparte;
    CBaseDatos archivo;
    abrirArchivoOrigen(sesion, archivo, aparte);
    Resultado resultado;
    resultado.origen = sesion.RutaLocal();
    resultado.destino = servidor.Ruta();

    PrepararEsquemaServidor(servidor);
    Transaccion transaccion(servidor);
    // Nadie escribe en estas tablas hasta el final: lo vacío sigue vacío mientras se copia.
    servidor.Ejecutar(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(nombresTablas()));
    exigirVacio(servidor);

    // Todo el archivo en un mismo momento, aunque otro programa escriba mientras tanto.
    Lado origen;
    archivo.Ejecutar(QStringLiteral("BEGIN"));
    for (const Tabla& t : tablas()) {
        CopiaServidor copia(
            servidor, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(t.nombre, listaColumnas(t)));
        const Lectura leida =
            recorrer(archivo, t, origen, [&](Sentencia& s) { copiarAlServidor(t, s, copia); });
        const qint64 copiadas = copia.Terminar();
        if (copiadas != leida.filas) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("La copia de la tabla %1 escribió %2 filas de %3. "
                                           "No se copió nada.")
                                .arg(t.nombre)
                                .arg(copiadas)
                                .arg(leida.filas));
        }
    }
    archivo.Ejecutar(QStringLiteral("COMMIT"));
    archivo.Cerrar();
    // Las identidades siguen después de los números copiados: lo que se agregue luego no choca.
    for (const Tabla& t : tablas()) {
        if (!t.identidad.isEmpty()) {
            servidor.Escalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                            "coalesce(max(%2), 1), max(%2) IS NOT NULL) FROM %1")
                                 .arg(t.nombre, t.identidad),
                             {t.nombre, t.identidad});
        }
    }
    if (opciones.antesDeComprobar) {
        opciones.antesDeComprobar(servidor);
    }
    Lado destino;
    for (const Tabla& t : tablas()) {
        recorrer(servidor, t, destino);
    }
    comparar(origen, destino, resultado.destino, resultado);
    transaccion.Confirmar();
    return resultado;
}

Resultado AlArchivo(Sesion& sesion, const Opciones& opciones) {
    exigirServidor(sesion);
    CBaseDatos& servidor = sesion.conexionLocal;
    const QString ruta = sesion.RutaLocal();
    if (QFileInfo::exists(ruta)) {
        throw ErrorBase(ErroresMotor::YaExiste,
                        QStringLiteral("Ya existe %1: migrar --al-archivo sólo escribe un "
                                       "Calix.mdb nuevo. Muévalo a otra carpeta antes. No se "
                                       "copió nada.")
                            .arg(ruta));
    }
    Resultado resultado;
    resultado.origen = servidor.Ruta();
    resultado.destino = ruta;

    ArchivoDePaso paso(nombreDePaso(sesion));
    QFile::remove(paso.ruta());
    CrearBaseLocal(paso.ruta());
    CBaseDatos archivo;
    int numero = 0;
    QString texto;
    if (archivo.Abrir(paso.ruta(), sesion.textoAcceso, true, false, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    Lado origen;
    Lado destino;
    {
        Transaccion escritura(archivo);
        // Los índices se arman al final, de una vez: agregarles un millón de filas de a una, en
        // un orden que no es el suyo, tarda bastante más. Los de las claves quedan.
        QStringList indices;
        {
            Sentencia s(archivo, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE "
                                                "type='index' AND sql IS NOT NULL"));
            QStringList nombres;
            while (s.paso()) {
                nombres << s.columna(0).toString();
                indices << s.columna(1).toString();
            }
            s.reiniciar();
            for (const QString& nombre : nombres) {
                archivo.Ejecutar(QStringLiteral("DROP INDEX ") + nombre);
            }
        }
        {
            // Toda la base del servidor en un mismo momento, aunque otros puestos escriban.
            Transaccion lectura(servidor);
            servidor.Ejecutar(
                QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            for (const Tabla& t : tablas()) {
                QStringList marcas;
                for (int i = 0; i < t.columnas.size() + (t.conRowid ? 1 : 0); ++i) {
                    marcas << QStringLiteral("?");
                }
                Sentencia alta(archivo,
                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.nombre, listaColumnas(t), marcas.join(QLatin1Char(','))));
                recorrer(servidor, t, origen, [&](Sentencia& s) { copiarAlArchivo(t, s, alta); });
            }
            lectura.Confirmar();
        }
        for (const QString& indice : indices) {
            archivo.Ejecutar(indice);
        }
        if (opciones.antesDeComprobar) {
            opciones.antesDeComprobar(archivo);
        }
        for (const Tabla& t : tablas()) {
            recorrer(archivo, t, destino);
        }
        comparar(origen, destino, ruta, resultado);
        escritura.Confirmar();
    }
    archivo.Cerrar();
    // El nombre final sólo lo toma un archivo completo y comprobado; si otro apareció mientras
    // tanto, no se lo pisa.
    if (!QFile::rename(paso.ruta(), ruta)) {
        throw ErrorBase(ErroresMotor::YaExiste,
                        QStringLiteral("No se pudo dar a la copia el nombre %1 (¿apareció otro "
                                       "archivo con ese nombre?). No se copió nada.")
                            .arg(ruta));
    }
    paso.Conservar();
    return resultado;
}

}  // namespace migracion
