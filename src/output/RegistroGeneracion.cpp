#include "output/RegistroGeneracion.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>

#include "output/Archivos.h"
#include "output/FallaSalida.h"
#include "output/GeneradorXml.h"
#include "services/CBaseDatos.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"

namespace salida {

namespace {

// Momento de arranque del proceso (campo 22 de /proc/<pid>/stat): con el número distingue un
// proceso de otro que reusó su número. Vacío si el proceso no existe o ya terminó (un zombi que
// su padre todavía no recogió no genera nada).
QString arranqueDe(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray linea = stat.readAll();
    // El nombre del programa va entre paréntesis y puede tener blancos.
    const qsizetype cierre = linea.lastIndexOf(')');
    const QList<QByteArray> campos = linea.mid(cierre + 2).split(' ');
    if (campos.size() <= 19 || campos[0] == "Z" || campos[0] == "X") {
        return {};
    }
    return QString::fromLatin1(campos[19]);
}

// Lo que cabe en la columna proceso.
constexpr qsizetype kAnchoProceso = 80;

// Basta el comienzo para distinguir un arranque del equipo de otro.
QString arranqueEquipo() {
    return QString::fromLatin1(QSysInfo::bootUniqueId().left(8));
}

// El puesto entero si cabe; si no, su comienzo y un resumen del nombre entero: dos puestos de
// nombres largos parecidos no se confunden.
QString puestoEnAncho(const QString& equipo, qsizetype ancho) {
    if (equipo.size() <= ancho) {
        return equipo;
    }
    const QString resumen = QString::fromLatin1(
        QCryptographicHash::hash(equipo.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    return equipo.left(qMax<qsizetype>(0, ancho - resumen.size() - 1)) + QLatin1Char('~') + resumen;
}

// Quién escribió una fila: "número arranque arranque-del-equipo marca-de-la-corrida puesto"; la
// marca da el nombre de su carpeta de paso. Las filas anteriores a los puestos tienen sólo los
// tres primeros: son de este puesto, con sus archivos sueltos en la carpeta.
struct Identidad {
    QString pid;
    QString arranque;
    QString arranqueEquipo;
    QString paso;
    QString equipo;
};

Identidad leer(const QString& texto) {
    const QStringList partes = texto.split(QLatin1Char(' '));
    Identidad i;
    i.pid = partes.value(0);
    i.arranque = partes.value(1);
    i.arranqueEquipo = partes.value(2);
    i.paso = partes.value(3);
    i.equipo = partes.mid(4).join(QLatin1Char(' '));
    return i;
}

QString identidad(const Corrida& c) {
    const qint64 pid = ::getpid();
    const QString proceso = QStringList{QString::number(pid), arranqueDe(pid), arranqueEquipo(),
                                        c.pasoZip.mid(qstrlen(kPrefijoPasoZip))}
                                .join(QLatin1Char(' ')) +
                            QLatin1Char(' ');
    return proceso + puestoEnAncho(c.equipo, kAnchoProceso - proceso.size());
}

QString pasoDe(const Identidad& i) {
    return i.paso.isEmpty() ? QString() : QString::fromLatin1(kPrefijoPasoZip) + i.paso;
}

bool deEstePuesto(const Identidad& i, const QString& equipo) {
    return i.equipo.isEmpty() || i.equipo == puestoEnAncho(equipo, i.equipo.size());
}

// Sólo para filas de este puesto. Las de este mismo proceso son de una corrida cortada: un
// proceso genera de a una.
bool procesoEnCurso(const Identidad& i) {
    if (i.arranqueEquipo != arranqueEquipo()) {
        return false;
    }
    const qint64 pid = i.pid.toLongLong();
    if (pid == ::getpid()) {
        return false;
    }
    const QString arranque = arranqueDe(pid);
    return !arranque.isEmpty() && arranque == i.arranque;
}

struct Fila {
    QString proceso;
    QString carpeta;
    QString archivo;
    qint64 numero = 0;
    bool enviado = false;
};

// Borra un archivo registrado; la carpeta de paso, con lo que tenga adentro.
void quitar(const QString& carpeta, const QString& nombre, QStringList& borrados) {
    const QString ruta = QDir(carpeta).filePath(nombre);
    const QFileInfo info(ruta);
    if (info.isDir() && !info.isSymLink()) {
        if (nombre.startsWith(QLatin1String(kPrefijoPasoZip)) && QDir(ruta).removeRecursively()) {
            borrados << ruta;
        }
        return;
    }
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    QFile archivo(ruta);
    if (!archivo.remove()) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("borrar"), ruta, CausaSistema(archivo)) +
                          QStringLiteral(" Lo dejó una generación que no terminó."));
    }
    borrados << ruta;
}

// El paquete confirmado de una corrida cortada recibe su nombre final. Si el nombre ya lo tomó
// otro archivo, no se lo pisa: va la secuencia siguiente.
void completar(const Identidad& i, const Fila& f, QStringList& completados) {
    const QString temporal = i.paso.isEmpty()
                                 ? QString::fromLatin1(kZipTemporal)
                                 : pasoDe(i) + QLatin1Char('/') + QString::fromLatin1(kZipTemporal);
    if (NombreEnCarpeta(f.carpeta, temporal).isEmpty()) {
        return;
    }
    QString nombre = f.archivo;
    if (!EntradaEnCarpeta(f.carpeta, nombre).isEmpty()) {
        // Sin carpeta de paso, "_tmp_Calix.zip" suelto pudo ser ya de otra corrida.
        const qsizetype resto = nombre.indexOf(QLatin1String("-(CUIT"));
        if (i.paso.isEmpty() || resto < 0) {
            return;
        }
        nombre =
            NombreBaseLibre(f.carpeta, nombre.left(resto), nombre.mid(resto)) + nombre.mid(resto);
    }
    Renombrar(f.carpeta, temporal, nombre);
    AsegurarEnDisco(QDir(f.carpeta).filePath(nombre));
    completados << QDir(f.carpeta).filePath(nombre);
}

void registrar(CBaseDatos& base, const Corrida& c, const QStringList& nombres, bool enviado) {
    Sentencia fila(base, QStringLiteral("INSERT INTO GeneracionEnCurso (cuit, numero, proceso, "
                                        "carpeta, archivo, enviado) VALUES (?, ?, ?, ?, ?, ?)"));
    const QString proceso = identidad(c);
    for (const QString& nombre : nombres) {
        fila.entero(1, c.cuit.toLongLong());
        fila.entero(2, c.numero);
        fila.texto(3, proceso);
        fila.texto(4, c.carpeta);
        fila.texto(5, nombre);
        fila.entero(6, enviado ? 1 : 0);
        fila.ejecutar();
    }
}

// Dentro de una transacción abierta por quien llama. Lanza FallaSalida o ErrorBase.
Restos resolverCortadas(CBaseDatos& base, const QString& equipo) {
    Restos r;
    QMap<QString, QList<Fila>> porProceso;
    {
        Sentencia filas(base, QStringLiteral("SELECT proceso, carpeta, archivo, numero, enviado "
                                             "FROM GeneracionEnCurso ORDER BY rowid"));
        while (filas.paso()) {
            Fila f{filas.columna(0).toString(), filas.columna(1).toString(),
                   filas.columna(2).toString(), filas.columna(3).toLongLong(),
                   filas.columna(4).toInt() != 0};
            porProceso[f.proceso] << f;
        }
    }
    for (auto p = porProceso.cbegin(); p != porProceso.cend(); ++p) {
        const Identidad i = leer(p.key());
        if (!deEstePuesto(i, equipo)) {
            // Sus archivos pueden estar en el disco de aquel puesto: sólo él los resuelve.
            for (const Fila& f : p.value()) {
                if (f.enviado) {
                    r.ajenos << QStringLiteral(
                                    "El paquete del lote %1 generado en la carpeta "
                                    "'%2' espera su nombre final en el puesto %3.")
                                    .arg(f.numero)
                                    .arg(f.carpeta, i.equipo);
                }
            }
            continue;
        }
        if (procesoEnCurso(i)) {
            continue;
        }
        // Una carpeta fuera de alcance (un disco quitado, una red caída) espera a volver: sin ver
        // sus archivos no se puede borrar ni nombrar nada, y olvidarla dejaría un paquete
        // confirmado sin su nombre.
        QStringList resueltas;
        for (const Fila& f : p.value()) {
            if (QFileInfo(f.carpeta).isDir() && !resueltas.contains(f.carpeta)) {
                resueltas << f.carpeta;
            }
        }
        // Primero el nombre del paquete confirmado, que está en la carpeta de paso.
        for (const Fila& f : p.value()) {
            if (f.enviado && resueltas.contains(f.carpeta)) {
                completar(i, f, r.completados);
            }
        }
        for (const Fila& f : p.value()) {
            if (!f.enviado && resueltas.contains(f.carpeta)) {
                quitar(f.carpeta, f.archivo, r.borrados);
            }
        }
        Sentencia borrar(
            base, QStringLiteral("DELETE FROM GeneracionEnCurso WHERE proceso=? AND carpeta=?"));
        for (const QString& carpeta : std::as_const(resueltas)) {
            borrar.texto(1, p.key());
            borrar.texto(2, carpeta);
            borrar.ejecutar();
        }
    }
    return r;
}

}  // namespace

Restos RecuperarGeneraciones(CBaseDatos& base, const QString& equipo) noexcept {
    try {
        // Sin filas no se toma el candado, que puede tener otro programa.
        if (base.Escalar(QStringLiteral("SELECT count(*) FROM GeneracionEnCurso")).toLongLong() ==
            0) {
            return {};
        }
        Transaccion transaccion(base);
        Restos r = resolverCortadas(base, equipo);
        transaccion.Confirmar();
        return r;
    } catch (...) {
        return {};
    }
}

void RegistrarArchivos(CBaseDatos& base, const Corrida& c, const QStringList& nombres) {
    registrar(base, c, nombres, false);
}

void RegistrarPaqueteConfirmado(CBaseDatos& base, const Corrida& c) {
    registrar(base, c, {QFileInfo(c.paquete).fileName()}, true);
}

void OlvidarCorrida(CBaseDatos& base, const Corrida& c) noexcept {
    try {
        Transaccion transaccion(base);
        Sentencia borrar(
            base, QStringLiteral("DELETE FROM GeneracionEnCurso WHERE proceso=? AND carpeta=?"));
        borrar.texto(1, identidad(c));
        borrar.texto(2, c.carpeta);
        borrar.ejecutar();
        transaccion.Confirmar();
    } catch (...) {
    }
}

}  // namespace salida
