// Restaurar una copia: la revisión del archivo, su migración aparte y el reemplazo de la base
// bajo el candado de escritura, antes copiando la actual.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "backup/CopiaNativa.h"
#include "backup/Respaldos.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/ErroresMotor.h"

namespace respaldo {

namespace {

// La clave de la parcela en la base actual (a) y en la copia (c).
#define CLAVE_PARCELA                                                            \
    "a.cuit=c.cuit AND a.numero=c.numero AND a.par_Planilla=c.par_Planilla AND " \
    "a.par_Pdo=c.par_Pdo AND a.par_Pda=c.par_Pda AND a.par_ParN=c.par_ParN"
// Lo que una generación envía de su lote.
#define A_ENVIAR "(c.par_Cargado=1 OR c.par_NoUbicada=1) AND c.par_Enviado=0"

// Con main, la base actual, y copia, la que se va a restaurar, en la misma conexión: los
// paquetes generados después de la copia (su fila del historial no está en ella) que dejaron
// parcelas enviadas que en la copia no lo están, o cuyo lote se borró después. Quedan en la
// tabla temporal posteriores, del más viejo al más nuevo.
int buscarPosteriores(const Nativa& base) {
    return base.ejecutar(
        "CREATE TEMP TABLE posteriores AS SELECT e.entidad, e.lote, e.instante, e.cantidad, "
        "e.detalle, o.nombre AS operador, strftime('%Y-%m-%d %H:%M:%S', e.instante / 1000, "
        "'unixepoch', 'localtime') AS fecha, NOT EXISTS (SELECT 1 FROM main.Varesta v WHERE "
        "v.cuit=e.entidad AND v.numero=e.lote) AS borrado FROM main.HistorialEventos e LEFT JOIN "
        "main.HistorialOperadores o ON o.id=e.operador WHERE e.tipo=7 AND NOT EXISTS (SELECT 1 "
        "FROM copia.HistorialEventos h WHERE h.tipo=7 AND h.entidad=e.entidad AND "
        "h.lote=e.lote AND h.instante=e.instante AND h.detalle IS e.detalle) AND (EXISTS "
        "(SELECT 1 FROM main.Parcelas a JOIN copia.Parcelas c ON " CLAVE_PARCELA
        " WHERE a.cuit=e.entidad AND a.numero=e.lote AND a.par_Enviado=1 AND c.par_Enviado=0) "
        "OR (NOT EXISTS (SELECT 1 FROM main.Varesta v WHERE v.cuit=e.entidad AND "
        "v.numero=e.lote) AND EXISTS (SELECT 1 FROM copia.Parcelas c WHERE c.cuit=e.entidad "
        "AND c.numero=e.lote AND " A_ENVIAR "))) ORDER BY e.instante, e.id");
}

QStringList nombresPosteriores(const Nativa& base) {
    QStringList nombres;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(base.db, "SELECT lote, detalle FROM posteriores", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        nombres << QStringLiteral("%1 (lote %2)")
                       .arg(QString::fromUtf8(
                                reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                            QString::number(sqlite3_column_int64(st, 0)));
    }
    sqlite3_finalize(st);
    return nombres;
}

// Lleva a la copia lo enviado después de ella: un paquete hecho es un hecho fuera de la base y
// sus parcelas no pueden volver a enviarse. Las marcas van por la clave de la parcela; las de un
// lote que después se borró, a lo que ese lote tenía para enviar en la copia.
int llevarEnvios(const Nativa& base) {
    for (const char* sql : {
             "UPDATE copia.Parcelas AS c SET par_Enviado=1, par_FecEnvio=a.par_FecEnvio FROM "
             "main.Parcelas AS a WHERE " CLAVE_PARCELA " AND a.par_Enviado=1 AND c.par_Enviado=0",
             "UPDATE copia.Parcelas AS c SET par_Enviado=1, par_FecEnvio=(SELECT p.fecha FROM "
             "posteriores p WHERE p.borrado AND p.entidad=c.cuit AND p.lote=c.numero ORDER BY "
             "p.instante LIMIT 1) WHERE " A_ENVIAR " AND EXISTS (SELECT 1 FROM posteriores p "
             "WHERE p.borrado AND p.entidad=c.cuit AND p.lote=c.numero)",
             "UPDATE copia.Varesta AS c SET genero=1, par_fecha=a.par_fecha FROM main.Varesta AS "
             "a WHERE a.cuit=c.cuit AND a.numero=c.numero AND a.genero=1 AND (c.genero=0 OR "
             "c.par_fecha IS NULL OR a.par_fecha > c.par_fecha)",
             "UPDATE copia.Varesta AS c SET genero=1, par_fecha=(SELECT max(p.fecha) FROM "
             "posteriores p WHERE p.entidad=c.cuit AND p.lote=c.numero) WHERE EXISTS (SELECT 1 "
             "FROM posteriores p WHERE p.borrado AND p.entidad=c.cuit AND p.lote=c.numero)",
             "INSERT OR IGNORE INTO copia.HistorialOperadores (nombre) SELECT DISTINCT operador "
             "FROM posteriores WHERE operador IS NOT NULL",
             "INSERT INTO copia.HistorialEventos (entidad, lote, operador, instante, tipo, "
             "cantidad, detalle) SELECT p.entidad, p.lote, o.id, p.instante, 7, p.cantidad, "
             "p.detalle FROM posteriores p JOIN copia.HistorialOperadores o ON "
             "o.nombre=p.operador ORDER BY p.instante",
         }) {
        const int rc = base.ejecutar(sql);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}

#undef CLAVE_PARCELA
#undef A_ENVIAR

int adjuntarCopia(const Nativa& base, const QString& archivo) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(base.db, "ATTACH DATABASE ? AS copia", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray ruta = archivo.toUtf8();
        sqlite3_bind_text(st, 1, ruta.constData(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(base.db);
    }
    sqlite3_finalize(st);
    return rc;
}

}  // namespace

QString TextoPaquetesPosteriores(const QStringList& paquetes) {
    return QStringLiteral(
               "Después de la copia se generaron %1: sus parcelas siguen marcadas como enviadas "
               "y no se volverán a generar.")
        .arg((paquetes.size() == 1 ? QStringLiteral("el paquete ")
                                   : QStringLiteral("los paquetes ")) +
             paquetes.join(QStringLiteral(", ")));
}

QStringList Respaldos::PaquetesPosteriores(const QString& archivo) const {
    // Para la pregunta: lo que se llevaría si se restaurara ya. La restauración lo calcula otra
    // vez con la base tomada.
    if (!SeCopia()) {
        return {};
    }
    Nativa base;
    if (base.abrir(sesion_.RutaLocal(), SQLITE_OPEN_READONLY) != SQLITE_OK ||
        adjuntarCopia(base, archivo) != SQLITE_OK || base.ejecutar("BEGIN") != SQLITE_OK) {
        return {};
    }
    QStringList nombres;
    if (buscarPosteriores(base) == SQLITE_OK) {
        nombres = nombresPosteriores(base);
    }
    base.ejecutar("ROLLBACK");
    return nombres;
}

QString Respaldos::Revisar(const QString& archivo) const {
    const QString visible = QDir::toNativeSeparators(archivo);
    if (!QFileInfo(archivo).isFile()) {
        return QStringLiteral("No se encontró el archivo %1.").arg(visible);
    }
    Nativa copia;
    if (copia.abrir(archivo, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return QStringLiteral("No se pudo abrir %1: %2").arg(visible, copia.error());
    }
    int rc = SQLITE_OK;
    const QString revision = copia.valor("PRAGMA quick_check", &rc).toString();
    if ((rc & 0xff) == SQLITE_NOTADB) {
        return QStringLiteral("El archivo %1 no es una base de datos de Calix.").arg(visible);
    }
    if ((rc & 0xff) == SQLITE_BUSY) {
        return ErroresMotor::Descripcion(ErroresMotor::ArchivoEnUso, visible);
    }
    if (rc != SQLITE_OK || revision != QStringLiteral("ok")) {
        return QStringLiteral("La copia %1 está dañada.").arg(visible);
    }
    if (!tieneTablasCalix(copia)) {
        return QStringLiteral("El archivo %1 no es una base de datos de Calix.").arg(visible);
    }
    const qint64 version = copia.valor("PRAGMA user_version").toLongLong();
    if (version > kVersionEsquema) {
        return QStringLiteral(
                   "La copia %1 es de una versión más nueva de Calix (esquema %2; esta "
                   "versión usa el %3): no se puede restaurar.")
            .arg(visible)
            .arg(version)
            .arg(kVersionEsquema);
    }
    return {};
}

Resultado Respaldos::prepararCopia(const QString& archivo, QString& temporal) {
    Resultado r;
    r.error = Revisar(archivo);
    if (!r.error.isEmpty()) {
        return r;
    }
    if (!QDir().mkpath(Carpeta())) {
        r.error = QStringLiteral("No se pudo crear la carpeta de respaldos %1.")
                      .arg(QDir::toNativeSeparators(Carpeta()));
        return r;
    }
    limpiarRestos();
    temporal = QDir(Carpeta()).filePath(
        QStringLiteral(".restaurar-%1-%2.tmp")
            .arg(::getpid())
            .arg(sesion_.Ahora().toString(QLatin1String(kFormatoMomento))));
    QFile::remove(temporal);
    {
        Nativa origen;
        Nativa destino;
        int rc = origen.abrir(archivo, SQLITE_OPEN_READONLY);
        if (rc == SQLITE_OK) {
            rc = destino.abrir(temporal, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        }
        if (rc == SQLITE_OK) {
            rc = volcar(origen.db, destino.db);
        }
        if (rc != SQLITE_OK) {
            r.error = describir(rc, destino.db ? destino.error() : origen.error(), temporal);
        }
    }
    if (r.error.isEmpty()) {
        // Una copia de una versión anterior se pone al día como al arrancar, aparte: la base en
        // uso no se toca hasta tener la copia lista.
        Sesion aparte;
        aparte.reloj = sesion_.reloj;
        try {
            const int n = aparte.conexionLocal.Abrir(temporal, QString(), false, false);
            if (n != 0) {
                throw ErroresMotor::Error(n, temporal);
            }
            MigrarColumnas(aparte);
            aparte.conexionLocal.Cerrar();
        } catch (const ErrorBase& e) {
            aparte.conexionLocal.Cerrar();
            r.error = e.descripcion();
        }
    }
    if (!r.error.isEmpty()) {
        borrarPaso(temporal);
    }
    return r;
}

Resultado Respaldos::Restaurar(const QString& archivo) {
    if (!SeCopia()) {
        return sinCopia();
    }
    QString temporal;
    Resultado r = prepararCopia(archivo, temporal);
    if (!r.error.isEmpty()) {
        return r;
    }
    // Primero la base actual: restaurar nunca pierde lo que había.
    const Resultado antes = copiar(Motivo::Restauracion);
    if (!antes.hecho) {
        borrarPaso(temporal);
        r.error =
            QStringLiteral("No se restauró nada: no se pudo copiar antes la base actual.\r\n") +
            antes.error;
        return r;
    }
    const bool estabaAbierta = sesion_.conexionLocal.EstaAbierta();
    sesion_.conexionLocal.Cerrar();
    sesion_.conexionSistema.Cerrar();
    {
        // La base se toma entera (candado exclusivo) y no se suelta hasta terminar el vuelco:
        // lo enviado que se lleva a la copia es lo último, y el vuelco es una sola transacción.
        // Otro programa que la tenga ocupada la hace esperar y, pasado el plazo, no se cambia
        // nada.
        Nativa origen;
        Nativa destino;
        int rc = destino.abrir(sesion_.RutaLocal(), SQLITE_OPEN_READWRITE);
        if (rc == SQLITE_OK) {
            destino.ejecutar("PRAGMA journal_mode=DELETE");
            destino.ejecutar("PRAGMA synchronous=FULL");
            destino.ejecutar("PRAGMA main.locking_mode=EXCLUSIVE");
            rc = adjuntarCopia(destino, temporal);
        }
        if (rc == SQLITE_OK) {
            rc = destino.ejecutar("BEGIN EXCLUSIVE");
            if (rc == SQLITE_OK) {
                rc = buscarPosteriores(destino);
            }
            if (rc == SQLITE_OK) {
                r.paquetes = nombresPosteriores(destino);
                rc = llevarEnvios(destino);
            }
            if (rc == SQLITE_OK) {
                rc = destino.ejecutar("COMMIT");
            }
            if (rc != SQLITE_OK) {
                rc = destino.codigo();
                destino.ejecutar("ROLLBACK");
                r.paquetes.clear();
            }
            destino.ejecutar("DETACH DATABASE copia");
        }
        if (rc == SQLITE_OK) {
            rc = origen.abrir(temporal, SQLITE_OPEN_READONLY);
        }
        if (rc == SQLITE_OK) {
            rc = volcar(origen.db, destino.db);
        }
        if (rc != SQLITE_OK) {
            const int primario = rc & 0xff;
            r.error =
                primario == SQLITE_BUSY || primario == SQLITE_LOCKED
                    ? ErroresMotor::Descripcion(ErroresMotor::ArchivoEnUso, sesion_.RutaLocal())
                    : describir(rc, destino.error(), sesion_.RutaLocal());
        }
    }
    borrarPaso(temporal);
    // Sólo una restauración hecha rota las copias, y nunca borra la que se restauró.
    if (r.error.isEmpty()) {
        Rotar(archivo);
    }
    if (estabaAbierta) {
        try {
            AbrirBases(sesion_, false);
        } catch (const ErrorBase& e) {
            r.error += (r.error.isEmpty() ? QString() : QStringLiteral("\r\n")) + e.descripcion();
        }
    }
    r.hecho = r.error.isEmpty();
    r.ruta = antes.ruta;
    return r;
}

Resultado Respaldos::RestaurarDanada(const QString& archivo) {
    QString temporal;
    Resultado r = prepararCopia(archivo, temporal);
    if (!r.error.isEmpty()) {
        return r;
    }
    sesion_.conexionLocal.Cerrar();
    // La base dañada no se pierde: queda aparte, con un nombre que no se lista como copia.
    const QString aparte = QDir(Carpeta()).filePath(
        QStringLiteral("Calix_%1_danada.mdb.danada")
            .arg(sesion_.Ahora().toString(QLatin1String(kFormatoMomento))));
    const QString local = sesion_.RutaLocal();
    const QString diario = local + QStringLiteral("-journal");
    if (QFileInfo::exists(local) && !QFile::rename(local, aparte)) {
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo apartar la base dañada %1.")
                      .arg(QDir::toNativeSeparators(local));
        return r;
    }
    // Un diario de la base dañada no debe aplicarse a la copia que la reemplaza.
    if (QFileInfo::exists(diario)) {
        QFile::rename(diario, aparte + QStringLiteral("-journal"));
        QFile::remove(diario);
    }
    if (!QFile::rename(temporal, local)) {
        QFile::rename(aparte, local);
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo poner la copia en lugar de %1.")
                      .arg(QDir::toNativeSeparators(local));
        return r;
    }
    sincronizarCarpeta(sesion_.carpetaAplicacion);
    r.hecho = true;
    r.ruta = aparte;
    return r;
}

}  // namespace respaldo
