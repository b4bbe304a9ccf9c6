#include "services/CBaseDatos.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QAtomicInt contadorConexiones;

constexpr auto kCampoFila = "__calix_fila";

// Una consulta es actualizable cuando lee todas las columnas de una sola tabla.
QString tablaActualizable(const QString& sql) {
    static const QRegularExpression forma(
        R"(^\s*select\s+\*.*?\sfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:where\b|order\b|;|$))",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression agregados(R"(\b(distinct|group\s+by|join|union)\b|count\s*\()",
                                              QRegularExpression::CaseInsensitiveOption);
    auto m = forma.match(sql);
    if (!m.hasMatch() || agregados.match(sql).hasMatch()) {
        return {};
    }
    return m.captured(1);
}

sqlite3* manejadorNativo(const QSqlDatabase& db) {
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(h.constData());
    }
    throw ErrorBase(ErroresMotor::Generico,
                    QStringLiteral("El controlador de la base no es SQLite."));
}

void vincular(sqlite3_stmt* sentencia, int indice, const QVariant& valor) {
    if (!valor.isValid() || valor.isNull()) {
        sqlite3_bind_null(sentencia, indice);
        return;
    }
    switch (valor.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(sentencia, indice, valor.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(sentencia, indice, valor.toDouble());
            break;
        default: {
            const QByteArray texto = valor.toString().toUtf8();
            sqlite3_bind_text(sentencia, indice, texto.constData(), static_cast<int>(texto.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

QSqlQuery preparar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        throw CBaseDatos::Traducir(q.lastError(), db.databaseName());
    }
    for (const auto& p : parametros) {
        q.addBindValue(p);
    }
    if (!q.exec()) {
        throw CBaseDatos::Traducir(q.lastError(), db.databaseName());
    }
    return q;
}

}  // namespace

QString LiteralSql(const QVariant& valor) {
    if (!valor.isValid() || valor.isNull()) {
        return QStringLiteral("NULL");
    }
    switch (valor.typeId()) {
        case QMetaType::Bool:
            return valor.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QString::number(valor.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            double d = valor.toDouble();
            if (d == static_cast<double>(static_cast<long long>(d)) && qAbs(d) < 1e15) {
                return QString::number(static_cast<long long>(d));
            }
            return QString::number(d, 'g', 17);
        }
        case QMetaType::QDateTime:
            return QLatin1Char('\'') + TextoFechaMotor(valor.toDateTime()) + QLatin1Char('\'');
        case QMetaType::QDate:
            return QLatin1Char('\'') + valor.toDate().toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" 00:00:00'");
        default: {
            QString texto = valor.toString();
            texto.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + texto + QLatin1Char('\'');
        }
    }
}

QString TextoFechaMotor(const QDateTime& momento) {
    return momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---------------------------------------------------------------- CRegistros

CRegistros::CRegistros(const QString& conexion, const QString& sql, const QVariantList& parametros,
                       bool actualizable)
    : conexion_(conexion), sql_(sql), parametros_(parametros) {
    if (actualizable) {
        tabla_ = tablaActualizable(sql);
    }
    QString texto = sql;
    if (!tabla_.isEmpty()) {
        static const QRegularExpression inicio(R"(^\s*select\s+)",
                                               QRegularExpression::CaseInsensitiveOption);
        texto.replace(inicio, QStringLiteral("SELECT %1.rowid AS %2, ").arg(tabla_, kCampoFila));
    }
    QSqlDatabase db = base();
    QSqlQuery q = preparar(db, texto, parametros_);
    QSqlRecord rec = q.record();
    const int primera = tabla_.isEmpty() ? 0 : 1;
    for (int i = primera; i < rec.count(); ++i) {
        campos_ << rec.fieldName(i);
    }
    while (q.next()) {
        QVector<QVariant> fila;
        fila.reserve(campos_.size());
        for (int i = primera; i < rec.count(); ++i) {
            fila << q.value(i);
        }
        filas_ << fila;
        ids_ << (primera ? q.value(0).toLongLong() : -1);
    }
    if (q.lastError().isValid()) {
        throw CBaseDatos::Traducir(q.lastError(), db.databaseName());
    }
}

QSqlDatabase CRegistros::base() const {
    QSqlDatabase db = QSqlDatabase::database(conexion_, false);
    if (!db.isOpen()) {
        throw ErrorBase(
            3420,
            QStringLiteral(
                "El objeto no es válido o ya no está definido: la base de datos está cerrada."));
    }
    return db;
}

void CRegistros::MoverSiguiente() {
    if (actual_ < filas_.size()) {
        ++actual_;
    }
}

void CRegistros::MoverAnterior() {
    if (actual_ >= 0) {
        --actual_;
    }
}

void CRegistros::IrA(int posicion) {
    actual_ = qBound(-1, posicion, static_cast<int>(filas_.size()));
}

int CRegistros::indiceCampo(const QString& campo) const {
    for (int i = 0; i < campos_.size(); ++i) {
        if (campos_[i].compare(campo, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void CRegistros::exigirActual() const {
    if (!HayRegistroActual()) {
        throw ErrorBase(ErroresMotor::SinRegistroActivo,
                        QStringLiteral("No hay un registro activo."));
    }
}

QVariant CRegistros::Valor(const QString& campo) const {
    int i = indiceCampo(campo);
    if (i < 0) {
        throw ErrorBase(3265,
                        QStringLiteral("Elemento no encontrado en esta colección: %1.").arg(campo));
    }
    return Valor(i);
}

QVariant CRegistros::Valor(int columna) const {
    if (modo_ != Modo::Ninguno) {
        return buffer_.value(columna);
    }
    exigirActual();
    return filas_[actual_].value(columna);
}

void CRegistros::AgregarNuevo() {
    if (tabla_.isEmpty()) {
        throw ErrorBase(
            3027, QStringLiteral(
                      "No se puede actualizar. La base de datos o el objeto es de sólo lectura."));
    }
    modo_ = Modo::Agregando;
    buffer_ = QVector<QVariant>(campos_.size());
    modificado_ = QVector<bool>(campos_.size(), false);
}

void CRegistros::Editar() {
    if (tabla_.isEmpty()) {
        throw ErrorBase(
            3027, QStringLiteral(
                      "No se puede actualizar. La base de datos o el objeto es de sólo lectura."));
    }
    exigirActual();
    modo_ = Modo::Editando;
    buffer_ = filas_[actual_];
    modificado_ = QVector<bool>(campos_.size(), false);
}

void CRegistros::Fijar(const QString& campo, const QVariant& valor) {
    if (modo_ == Modo::Ninguno) {
        throw ErrorBase(
            3020, QStringLiteral("Actualizar o CancelarActualización sin AgregarNuevo o Editar."));
    }
    int i = indiceCampo(campo);
    if (i < 0) {
        throw ErrorBase(3265,
                        QStringLiteral("Elemento no encontrado en esta colección: %1.").arg(campo));
    }
    buffer_[i] = valor;
    modificado_[i] = true;
}

QVector<QVariant> CRegistros::leerFila(qint64 idFila) {
    // Se relee la fila completa para ver los valores por defecto que puso el motor.
    QSqlDatabase db = base();
    QSqlQuery q =
        preparar(db,
                 QStringLiteral("SELECT * FROM (SELECT %1.rowid AS %2, * FROM %1) WHERE %2 = ?")
                     .arg(tabla_, kCampoFila),
                 {idFila});
    QVector<QVariant> fila(campos_.size());
    if (q.next()) {
        QSqlRecord rec = q.record();
        for (int i = 0; i < campos_.size(); ++i) {
            int j = rec.indexOf(campos_[i]);
            fila[i] = j >= 0 ? q.value(j) : buffer_.value(i);
        }
    }
    return fila;
}

void CRegistros::Actualizar() {
    if (modo_ == Modo::Ninguno) {
        throw ErrorBase(
            3020, QStringLiteral("Actualizar o CancelarActualización sin AgregarNuevo o Editar."));
    }
    QStringList nombres;
    QVariantList valores;
    for (int i = 0; i < campos_.size(); ++i) {
        if (modificado_[i]) {
            nombres << campos_[i];
            valores << buffer_[i];
        }
    }
    if (modo_ == Modo::Agregando) {
        QString sql;
        if (nombres.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabla_);
        } else {
            QStringList marcas(nombres.size(), QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabla_, nombres.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
        }
        QSqlDatabase db = base();
        QSqlQuery q = preparar(db, sql, valores);
        qint64 id = q.lastInsertId().toLongLong();
        filas_ << leerFila(id);
        ids_ << id;
        ultimoModificado_ = static_cast<int>(filas_.size()) - 1;
    } else {
        if (!nombres.isEmpty()) {
            QStringList asignaciones;
            for (const auto& n : nombres) {
                asignaciones << n + QStringLiteral("=?");
            }
            valores << ids_[actual_];
            QSqlDatabase db = base();
            preparar(db,
                     QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                         .arg(tabla_, asignaciones.join(QLatin1Char(','))),
                     valores);
        }
        filas_[actual_] = leerFila(ids_[actual_]);
        ultimoModificado_ = actual_;
    }
    modo_ = Modo::Ninguno;
}

void CRegistros::CancelarActualizacion() {
    modo_ = Modo::Ninguno;
}

void CRegistros::IrAUltimoModificado() {
    if (ultimoModificado_ >= 0) {
        actual_ = ultimoModificado_;
    }
}

bool CRegistros::BuscarPrimero(const QString& criterio) {
    sinCoincidencia_ = true;
    if (filas_.isEmpty()) {
        return false;
    }
    // El motor evalúa el criterio sobre los valores de las filas, en tandas de filas por consulta
    // (no una consulta por fila). Se usa la API nativa: Qt SQL enlaza miles de valores muy lento.
    QStringList columnas{QStringLiteral("__calix_i")};
    for (const QString& campo : campos_) {
        columnas << QLatin1Char('"') +
                        QString(campo).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                        QLatin1Char('"');
    }
    const QString marcas =
        QLatin1Char('(') +
        QStringList(columnas.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const int porTanda = qMax(1, 30000 / static_cast<int>(columnas.size()));
    QSqlDatabase db = base();
    sqlite3* nativa = manejadorNativo(db);
    for (int desde = 0; desde < filas_.size(); desde += porTanda) {
        const int hasta = qMin(static_cast<int>(filas_.size()), desde + porTanda);
        const QByteArray sql =
            QStringLiteral(
                "WITH filas(%1) AS (VALUES %2) SELECT __calix_i FROM filas WHERE %3 "
                "ORDER BY __calix_i LIMIT 1")
                .arg(columnas.join(QLatin1Char(',')),
                     QStringList(hasta - desde, marcas).join(QLatin1Char(',')), criterio)
                .toUtf8();
        sqlite3_stmt* sentencia = nullptr;
        if (sqlite3_prepare_v2(nativa, sql.constData(), static_cast<int>(sql.size()), &sentencia,
                               nullptr) != SQLITE_OK) {
            throw CBaseDatos::TraducirTexto(sqlite3_extended_errcode(nativa),
                                            QString::fromUtf8(sqlite3_errmsg(nativa)),
                                            db.databaseName());
        }
        int indice = 1;
        for (int i = desde; i < hasta; ++i) {
            vincular(sentencia, indice++, i);
            for (const QVariant& v : filas_[i]) {
                vincular(sentencia, indice++, v);
            }
        }
        const int paso = sqlite3_step(sentencia);
        const int encontrada = paso == SQLITE_ROW ? sqlite3_column_int(sentencia, 0) : -1;
        sqlite3_finalize(sentencia);
        if (paso != SQLITE_ROW && paso != SQLITE_DONE) {
            throw CBaseDatos::TraducirTexto(sqlite3_extended_errcode(nativa),
                                            QString::fromUtf8(sqlite3_errmsg(nativa)),
                                            db.databaseName());
        }
        if (encontrada >= 0) {
            actual_ = encontrada;
            sinCoincidencia_ = false;
            return true;
        }
    }
    return false;
}

QStringList CRegistros::ClavePrincipal() const {
    QStringList clave;
    if (tabla_.isEmpty()) {
        return clave;
    }
    QSqlQuery q(base());
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabla_))) {
        QMap<int, QString> porOrden;
        while (q.next()) {
            int pk = q.value(5).toInt();
            if (pk > 0) {
                porOrden[pk] = q.value(1).toString();
            }
        }
        clave = porOrden.values();
    }
    return clave;
}

// ---------------------------------------------------------------- CBaseDatos

CBaseDatos::CBaseDatos()
    : nombre_(QStringLiteral("calix_%1").arg(contadorConexiones.fetchAndAddRelaxed(1))) {}

CBaseDatos::~CBaseDatos() {
    Cerrar();
}

void CBaseDatos::exigirAbierta() const {
    if (!db_.isOpen()) {
        throw ErrorBase(
            3420,
            QStringLiteral(
                "El objeto no es válido o ya no está definido: la base de datos no está abierta."));
    }
}

int CBaseDatos::Abrir(const QString& ruta, const QString& acceso, bool exclusiva, bool soloLectura,
                      int* numeroError, QString* textoError) {
    Q_UNUSED(acceso);  // SQLite no tiene contraseña de archivo; se acepta por compatibilidad.
    Cerrar();
    auto fallar = [&](const ErrorBase& e) {
        Cerrar();
        if (numeroError) {
            *numeroError = e.numero();
        }
        if (textoError) {
            *textoError = e.descripcion();
        }
        return e.numero();
    };
    QFileInfo info(ruta);
    if (!info.exists() || !info.isFile()) {
        return fallar(ErrorBase(ErroresMotor::NoEncontrado,
                                QStringLiteral("No se encuentra el archivo '%1'.").arg(ruta)));
    }
    // Se respeta el atributo de sólo lectura aunque el proceso pueda escribir igual (root).
    if (!soloLectura &&
        !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))) {
        return fallar(
            ErrorBase(ErroresMotor::SinPermiso,
                      QStringLiteral("El motor de base de datos no puede abrir el archivo '%1'. "
                                     "Está abierto en modo exclusivo por otro usuario o necesita "
                                     "permiso para ver y escribir sus datos.")
                          .arg(ruta)));
    }
    ruta_ = ruta;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(ruta);
    QString opciones = QStringLiteral("QSQLITE_BUSY_TIMEOUT=500");
    if (soloLectura) {
        opciones += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db_.setConnectOptions(opciones);
    if (!db_.open()) {
        return fallar(Traducir(db_.lastError(), ruta));
    }
    try {
        QSqlQuery q(db_);
        auto correr = [&](const QString& sql) {
            if (!q.exec(sql)) {
                throw Traducir(q.lastError(), ruta);
            }
            while (q.next()) {
            }
            q.finish();
        };
        if (exclusiva) {
            correr(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        }
        // Una lectura del catálogo distingue un archivo ajeno o tomado por otro proceso.
        try {
            correr(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const ErrorBase& e) {
            if (e.numero() == ErroresMotor::ArchivoEnUso) {
                throw ErrorBase(
                    ErroresMotor::AbiertaExclusiva,
                    QStringLiteral(
                        "El archivo '%1' ya está abierto en forma exclusiva por otro usuario.")
                        .arg(ruta));
            }
            throw;
        }
        if (!soloLectura) {
            correr(QStringLiteral("PRAGMA journal_mode=DELETE"));
            correr(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        if (exclusiva) {
            correr(QStringLiteral("BEGIN EXCLUSIVE"));
            correr(QStringLiteral("COMMIT"));
        }
    } catch (const ErrorBase& e) {
        return fallar(e);
    }
    return 0;
}

void CBaseDatos::Crear(const QString& ruta) {
    Cerrar();
    if (QFileInfo::exists(ruta)) {
        throw ErrorBase(3204, QStringLiteral("La base de datos '%1' ya existe.").arg(ruta));
    }
    ruta_ = ruta;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(ruta);
    if (!db_.open()) {
        ErrorBase e = Traducir(db_.lastError(), ruta);
        Cerrar();
        throw e;
    }
    QSqlQuery q(db_);
    for (const auto* sql : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            ErrorBase e = Traducir(q.lastError(), ruta);
            Cerrar();
            throw e;
        }
        q.finish();
    }
}

std::unique_ptr<CRegistros> CBaseDatos::AbrirConsulta(const QString& sql, int tipo,
                                                      const QVariantList& parametros) {
    exigirAbierta();
    return std::make_unique<CRegistros>(nombre_, sql, parametros, tipo != Instantanea);
}

void CBaseDatos::Ejecutar(const QString& sql, const QVariantList& parametros) {
    exigirAbierta();
    QSqlQuery q = preparar(db_, sql, parametros);
    q.finish();
}

QVariant CBaseDatos::Escalar(const QString& sql, const QVariantList& parametros,
                             const QVariant& valorPorDefecto) {
    exigirAbierta();
    QSqlQuery q = preparar(db_, sql, parametros);
    if (q.next()) {
        return q.value(0);
    }
    return valorPorDefecto;
}

QList<CTablaDef> CBaseDatos::Tablas() {
    exigirAbierta();
    QList<CTablaDef> tablas;
    QSqlQuery q = preparar(db_,
                           QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                          "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
                           {});
    while (q.next()) {
        tablas.append({q.value(0).toString(), {}});
    }
    for (auto& t : tablas) {
        QSqlQuery c = preparar(
            db_, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {t.nombre});
        while (c.next()) {
            t.campos << c.value(0).toString();
        }
    }
    return tablas;
}

void CBaseDatos::IniciarTransaccion() {
    exigirAbierta();
    // Las transacciones anidadas son puntos de guardado dentro de la exterior.
    Ejecutar(profundidad_ == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                               : QStringLiteral("SAVEPOINT calix_%1").arg(profundidad_));
    ++profundidad_;
}

void CBaseDatos::ConfirmarTransaccion() {
    exigirAbierta();
    if (profundidad_ == 0) {
        throw ErrorBase(
            3034, QStringLiteral("Intentó confirmar o deshacer una transacción sin comenzarla."));
    }
    if (profundidad_ == 1) {
        Ejecutar(QStringLiteral("COMMIT"));
    } else {
        Ejecutar(QStringLiteral("RELEASE calix_%1").arg(profundidad_ - 1));
    }
    --profundidad_;
}

void CBaseDatos::DeshacerTransaccion() {
    exigirAbierta();
    if (profundidad_ == 0) {
        throw ErrorBase(
            ErroresMotor::SinTransaccion,
            QStringLiteral("Intentó confirmar o deshacer una transacción sin comenzarla."));
    }
    // Tras un disco lleno o un error de E/S el motor ya deshizo todo: no queda qué deshacer, y
    // el error que vale es el que lo provocó.
    if (sqlite3_get_autocommit(Nativo()) != 0) {
        profundidad_ = 0;
        return;
    }
    if (profundidad_ == 1) {
        Ejecutar(QStringLiteral("ROLLBACK"));
    } else {
        Ejecutar(QStringLiteral("ROLLBACK TO calix_%1").arg(profundidad_ - 1));
        Ejecutar(QStringLiteral("RELEASE calix_%1").arg(profundidad_ - 1));
    }
    --profundidad_;
}

void CBaseDatos::Comprobar(QString& textoError) {
    exigirAbierta();
    QVariant r = Escalar(QStringLiteral("PRAGMA integrity_check"));
    if (r.toString() != QStringLiteral("ok")) {
        textoError =
            QStringLiteral("La base de datos '%1' está dañada: %2").arg(ruta_, r.toString());
        throw ErrorBase(3049, textoError);
    }
    // Un archivo sin tablas es una creación que quedó a medias.
    if (Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")).toInt() ==
        0) {
        textoError = QStringLiteral("La base de datos '%1' está vacía o incompleta.").arg(ruta_);
        throw ErrorBase(3049, textoError);
    }
}

void CBaseDatos::MarcarCierre(bool valor) {
    if (valor && db_.isOpen()) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("PRAGMA optimize"));
    }
}

void CBaseDatos::Cerrar() {
    if (db_.isValid()) {
        if (db_.isOpen() && profundidad_ > 0) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    profundidad_ = 0;
}

sqlite3* CBaseDatos::Nativo() {
    exigirAbierta();
    return manejadorNativo(db_);
}

ErrorBase CBaseDatos::Traducir(const QSqlError& error, const QString& ruta) {
    bool ok = false;
    int codigo = error.nativeErrorCode().toInt(&ok);
    QString texto = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return TraducirTexto(ok ? codigo : -1, texto, ruta);
}

ErrorBase CBaseDatos::TraducirTexto(int codigo, const QString& texto, const QString& ruta) {
    const int primario = codigo >= 0 ? (codigo & 0xff) : -1;
    auto contiene = [&](const char* t) {
        return texto.contains(QLatin1String(t), Qt::CaseInsensitive);
    };
    if (contiene("UNIQUE constraint failed") || contiene("PRIMARY KEY must be unique")) {
        return ErrorBase(
            ErroresMotor::Duplicado,
            QStringLiteral("No se realizaron los cambios en la tabla porque crearían valores "
                           "duplicados en el índice, clave principal o relación."));
    }
    static const QRegularExpression chequeo(
        QStringLiteral("CHECK constraint failed: ([a-z]+)_(\\w+)"));
    auto m = chequeo.match(texto);
    if (m.hasMatch()) {
        const QString tipo = m.captured(1);
        const QString campo = m.captured(2);
        if (tipo == QLatin1String("largo")) {
            return ErrorBase(
                ErroresMotor::CampoPequeno,
                QStringLiteral("El campo '%1' es demasiado pequeño para aceptar la cantidad de "
                               "datos que intentó agregar.")
                    .arg(campo));
        }
        if (tipo == QLatin1String("rango")) {
            return ErrorBase(ErroresMotor::Desbordamiento,
                             QStringLiteral("Desbordamiento del campo numérico '%1'.").arg(campo));
        }
        return ErrorBase(
            ErroresMotor::ConversionTipo,
            QStringLiteral("Error de conversión de tipo de datos en el campo '%1'.").arg(campo));
    }
    if (contiene("NOT NULL constraint failed")) {
        QString campo = texto.section(QLatin1Char(':'), 1).trimmed();
        return ErrorBase(
            ErroresMotor::CampoNulo,
            QStringLiteral("El campo '%1' no puede contener un valor nulo.").arg(campo));
    }
    if (contiene("cannot store") || contiene("datatype mismatch")) {
        return ErrorBase(ErroresMotor::ConversionTipo,
                         QStringLiteral("Error de conversión de tipo de datos."));
    }
    if (primario == SQLITE_BUSY || primario == SQLITE_LOCKED || contiene("database is locked")) {
        return ErrorBase(
            ErroresMotor::ArchivoEnUso,
            QStringLiteral("No se pudo usar '%1'; el archivo ya está en uso.").arg(ruta));
    }
    if (primario == SQLITE_NOTADB || contiene("file is not a database") ||
        primario == SQLITE_CORRUPT) {
        return ErrorBase(ErroresMotor::FormatoNoReconocido,
                         QStringLiteral("Formato de base de datos no reconocido: '%1'.").arg(ruta));
    }
    if (primario == SQLITE_READONLY || contiene("readonly database")) {
        return ErrorBase(
            ErroresMotor::SoloLectura,
            QStringLiteral(
                "No se puede actualizar. La base de datos o el objeto es de sólo lectura."));
    }
    if (primario == SQLITE_FULL || contiene("disk is full")) {
        return ErrorBase(3026, QStringLiteral("No hay espacio suficiente en el disco."));
    }
    if (primario == SQLITE_CANTOPEN || contiene("unable to open")) {
        return ErrorBase(
            ErroresMotor::SinPermiso,
            QStringLiteral("El motor de base de datos no puede abrir el archivo '%1'.").arg(ruta));
    }
    if (contiene("no such table")) {
        return ErrorBase(
            3078, QStringLiteral("El motor de base de datos no encuentra la tabla o consulta de "
                                 "entrada: %1.")
                      .arg(texto));
    }
    if (contiene("no such column")) {
        return ErrorBase(3061, QStringLiteral("Pocos parámetros: %1.").arg(texto));
    }
    if (contiene("syntax error") || contiene("incomplete input")) {
        return ErrorBase(ErroresMotor::Sintaxis,
                         QStringLiteral("Error de sintaxis en la consulta: %1.").arg(texto));
    }
    if (primario == SQLITE_IOERR) {
        return ErrorBase(3043, QStringLiteral("Error de disco o de red al usar '%1'.").arg(ruta));
    }
    return ErrorBase(ErroresMotor::Generico,
                     QStringLiteral("Error del motor de base de datos: %1").arg(texto));
}
