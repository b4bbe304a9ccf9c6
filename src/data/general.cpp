#include "data/general.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/Anotadores.h"
#include "data/CandadoLote.h"
#include "data/Cuentas.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/TablasHistorial.h"
#include "data/TablasPlanillas.h"
#include "services/CFormulario.h"
#include "services/Transaccion.h"

QString ArmarCondicion(const Sesion& sesion) {
    return QStringLiteral("cuit=") + sesion.cuitActual + QStringLiteral(" and ") +
           QStringLiteral("numero=") + QString::number(sesion.numeroActual);
}

void BorrarPorCuitNumero(Sesion& sesion, const QString& cuit, qint32 numero) {
    CBaseDatos& base = sesion.conexionLocal;
    const QString digitos = SoloDigitos(cuit);
    if (digitos.isEmpty()) {
        throw ErrorBase(ErroresMotor::ConversionTipo, QStringLiteral("El C.U.I.T. no es válido."));
    }
    // Todo el lote se borra en una transacción: un fallo a mitad de camino no deja restos.
    Transaccion transaccion(base);
    TomarLote(base, digitos.toLongLong(), numero, UsoLote::Exclusivo);
    const qint64 parcelas =
        base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE cuit=? AND numero=?"),
                     {digitos.toLongLong(), numero})
            .toLongLong();
    for (const CTablaDef& tabla : base.Tablas()) {
        if (CFormulario::ExisteCampo(QStringLiteral("cuit"), tabla) &&
            CFormulario::ExisteCampo(QStringLiteral("numero"), tabla)) {
            base.Ejecutar(
                QStringLiteral("DELETE FROM %1 WHERE cuit=? AND numero=?").arg(tabla.nombre),
                {digitos.toLongLong(), numero});
        }
    }
    // El historial del lote queda: es el registro de lo que pasó, y dice que se borró.
    for (AnotadorCambios* anotador : AnotadoresRegistrados()) {
        anotador->LoteBorrado(sesion, digitos.toLongLong(), numero, parcelas);
    }
    transaccion.Confirmar();
}

QString SoloDigitos(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            r += c;
        }
    }
    return r;
}

QString CuitConGuiones(const QString& cuit) {
    const QString d = SoloDigitos(cuit);
    if (d.size() <= 2) {
        return d;
    }
    if (d.size() <= 10) {
        return d.left(2) + QLatin1Char('-') + d.mid(2);
    }
    return d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
}

QString RutaCorta(const QString& ruta) {
    // Sin nombres cortos en esta plataforma: la carpeta misma, terminada en separador.
    QString r = QFileInfo(ruta).isDir() ? QDir::toNativeSeparators(ruta) : QString();
    if (!r.endsWith(QDir::separator())) {
        r += QDir::separator();
    }
    return r;
}

bool CompruebaBase(Sesion& sesion, const QString& ruta) {
    CBaseDatos prueba;
    try {
        bool resultado = false;
        if (prueba.Abrir(ruta, sesion.textoAcceso, true, false) == 0) {
            QString texto;
            prueba.Comprobar(texto);
            resultado = true;
        }
        prueba.Cerrar();
        return resultado;
    } catch (const ErrorBase&) {
        prueba.Cerrar();
        throw;
    }
}

namespace {

bool esDano(const ErrorBase& e) {
    return e.numero() == ErroresMotor::Danada || e.numero() == ErroresMotor::FormatoNoReconocido;
}

ErrorBase errorDanada(const QString& ruta) {
    return ErroresMotor::Error(ErroresMotor::Danada, ruta);
}

// Revisar todas las páginas lleva unos 5 s con un millón de parcelas (40.000 páginas): hasta
// este tamaño (menos de 1 s) se revisan todas en cada arranque; más allá, las tablas chicas y
// el índice de Parcelas, y el daño que quede sale como error del motor al usar la página, que
// tampoco deja escribir en ella.
constexpr qint64 kPaginasRevisionCompleta = 6000;

void comprobarIntegridad(CBaseDatos& base) {
    try {
        QStringList revisiones;
        if (base.Escalar(QStringLiteral("PRAGMA page_count")).toLongLong() <=
            kPaginasRevisionCompleta) {
            revisiones << QStringLiteral("PRAGMA quick_check");
        } else {
            revisiones << QStringLiteral("PRAGMA quick_check(Varesta)")
                       << QStringLiteral("PRAGMA quick_check(importacion)");
            base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas"));
        }
        for (const QString& revision : revisiones) {
            if (base.Escalar(revision).toString() != QStringLiteral("ok")) {
                throw errorDanada(base.Ruta());
            }
        }
    } catch (const ErrorBase& e) {
        if (esDano(e)) {
            throw errorDanada(base.Ruta());
        }
        throw;
    }
}

bool existeTabla(CBaseDatos& base, const QString& tabla) {
    return base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                       "AND name=? COLLATE NOCASE"),
                        {tabla})
               .toInt() > 0;
}

// Un archivo vacío o ajeno se abre sin error como base SQLite: lo delata la falta de tablas.
void comprobarSistema(CBaseDatos& sistema) {
    static const QStringList tablas{
        QStringLiteral("MsgConfig"), QStringLiteral("importacion"),
        QStringLiteral("Tindices"),  QStringLiteral("Partidos"),
        QStringLiteral("localidad"), QStringLiteral("CPostal_lnk_pdos")};
    for (const QString& tabla : tablas) {
        if (!existeTabla(sistema, tabla)) {
            throw ErrorBase(ErroresMotor::NoEncontrado,
                            QStringLiteral("Falta la tabla %1 en %2.").arg(tabla, sistema.Ruta()));
        }
    }
}

// En el servidor: la conexión, y que la base tenga el esquema (lo crea el primer arranque).
void abrirServidor(Sesion& sesion) {
    RegistrarNombresEsquema();
    QString texto;
    int numero = 0;
    if (sesion.conexionLocal.AbrirServidor(sesion.servidor, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    for (const TablaDef& tabla : EsquemaLocal()) {
        if (sesion.conexionLocal
                .Escalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                        "current_schema() AND tablename = ?"),
                         {tabla.nombre.toLower()})
                .toInt() == 0) {
            throw ErrorBase(ErroresMotor::Danada,
                            QStringLiteral("La base '%1' del servidor no tiene la tabla %2.")
                                .arg(sesion.conexionLocal.Ruta(), tabla.nombre));
        }
    }
}

void abrirLocal(Sesion& sesion, bool exclusiva) {
    if (sesion.motorLocal->EsquemaCompartido()) {
        abrirServidor(sesion);
        return;
    }
    const QString ruta = sesion.RutaLocal();
    const int n = sesion.conexionLocal.Abrir(ruta, sesion.textoAcceso, exclusiva, false);
    if (n == ErroresMotor::Danada) {
        throw errorDanada(ruta);
    }
    if (n != 0) {
        throw ErrorBase(n, QStringLiteral("No se pudo abrir %1.").arg(ruta));
    }
    comprobarIntegridad(sesion.conexionLocal);
    // Un Calix.mdb de cero bytes (un copiado cortado, un disco lleno) se abre como una base
    // sin tablas: es un archivo dañado, no uno al que le falta migrar.
    for (const TablaDef& tabla : EsquemaLocal()) {
        if (!existeTabla(sesion.conexionLocal, tabla.nombre)) {
            throw errorDanada(ruta);
        }
    }
}

}  // namespace

void AbrirBases(Sesion& sesion, bool exclusiva) {
    try {
        abrirLocal(sesion, exclusiva);
        const int n = sesion.conexionSistema.Abrir(sesion.RutaSistema(), sesion.textoAcceso,
                                                   exclusiva, false);
        if (n != 0) {
            throw ErrorBase(n, QStringLiteral("No se pudo abrir %1.").arg(sesion.RutaSistema()));
        }
        comprobarSistema(sesion.conexionSistema);
    } catch (const ErrorBase&) {
        // Nada queda abierto a medias: quien sigue no escribe en una base que no pasó el control.
        sesion.conexionLocal.Cerrar();
        sesion.conexionSistema.Cerrar();
        throw;
    }
}

namespace {

// Archivos de versiones anteriores: sus Sí/No admiten nulos (y las filas sin el valor lo
// tienen nulo). SQLite no cambia la restricción de una columna en su lugar, así que la tabla
// se rehace entera en una transacción, con los mismos rowid, columnas, índices y
// disparadores, y los nulos pasan a Falso. Se hace una sola vez: después ya no hay qué rehacer.
bool siNoAdmiteNulo(CBaseDatos& base, const TablaDef& tabla) {
    for (const CampoDef& c : tabla.campos) {
        if (c.tipo == TipoCampo::SiNo &&
            base.Escalar(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(?) WHERE "
                                        "name=? COLLATE NOCASE"),
                         {tabla.nombre, c.nombre}, 1)
                    .toInt() == 0) {
            return true;
        }
    }
    return false;
}

void rehacerConSiNo(CBaseDatos& base, const TablaDef& tabla) {
    struct Columna {
        QString nombre, tipo;
        bool noNula;
        QVariant defecto;
        int clave;
    };
    QList<Columna> columnas;
    {
        auto info =
            base.AbrirConsulta(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                              "pragma_table_info(?) ORDER BY cid"),
                               CBaseDatos::Instantanea, {tabla.nombre});
        for (info->MoverPrimero(); !info->Fin(); info->MoverSiguiente()) {
            columnas.append({info->Valor(0).toString(), info->Valor(1).toString(),
                             info->Valor(2).toInt() != 0, info->Valor(3), info->Valor(4).toInt()});
        }
    }
    const bool estricta =
        base.Escalar(QStringLiteral("SELECT strict FROM pragma_table_list WHERE name=?"),
                     {tabla.nombre})
            .toInt() != 0;

    QStringList definiciones, nombres, valores;
    QMap<int, QString> clave;
    for (const Columna& col : columnas) {
        const CampoDef* campo = nullptr;
        for (const CampoDef& c : tabla.campos) {
            if (c.nombre.compare(col.nombre, Qt::CaseInsensitive) == 0) {
                campo = &c;
            }
        }
        if (campo) {
            definiciones << DefinicionColumna(*campo, !col.defecto.isNull(), col.clave > 0,
                                              base.motor());
        } else {
            // Una columna que el esquema no conoce se copia tal como está.
            definiciones << col.nombre + QLatin1Char(' ') + col.tipo +
                                (col.noNula ? QStringLiteral(" NOT NULL") : QString()) +
                                (col.defecto.isNull()
                                     ? QString()
                                     : QStringLiteral(" DEFAULT ") + col.defecto.toString());
        }
        nombres << col.nombre;
        valores << (campo && campo->tipo == TipoCampo::SiNo
                        ? QStringLiteral("ifnull(%1, 0)").arg(col.nombre)
                        : col.nombre);
        if (col.clave > 0) {
            clave.insert(col.clave, col.nombre);
        }
    }
    if (!clave.isEmpty()) {
        definiciones << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (%1)")
                            .arg(QStringList(clave.values()).join(QStringLiteral(", ")));
    }

    Transaccion transaccion(base);
    QStringList anexos;
    {
        auto sql = base.AbrirConsulta(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name=? COLLATE NOCASE AND "
                           "type IN ('index', 'trigger') AND sql IS NOT NULL"),
            CBaseDatos::Instantanea, {tabla.nombre});
        for (sql->MoverPrimero(); !sql->Fin(); sql->MoverSiguiente()) {
            anexos << sql->Valor(0).toString();
        }
    }
    const QString nueva = QStringLiteral("calix_rehecha");
    base.Ejecutar(QStringLiteral("CREATE TABLE %1 (\n  %2\n)%3")
                      .arg(nueva, definiciones.join(QStringLiteral(",\n  ")),
                           estricta ? QStringLiteral(" STRICT") : QString()));
    base.Ejecutar(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %3 FROM %4")
                      .arg(nueva, nombres.join(QStringLiteral(", ")),
                           valores.join(QStringLiteral(", ")), tabla.nombre));
    base.Ejecutar(QStringLiteral("DROP TABLE %1").arg(tabla.nombre));
    base.Ejecutar(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(nueva, tabla.nombre));
    for (const QString& anexo : anexos) {
        base.Ejecutar(anexo);
    }
    transaccion.Confirmar();
}

}  // namespace

void MigrarColumnas(Sesion& sesion) {
    CBaseDatos& base = sesion.conexionLocal;
    // En el servidor lo hizo ComprueboYCreoBase con el candado del esquema.
    if (base.motor().EsquemaCompartido()) {
        return;
    }
    const TablaDef& parcelas = TablaEsquema(QStringLiteral("Parcelas"));
    for (const QString& columna : ColumnasTardias()) {
        CTablaDef actual;
        for (const CTablaDef& t : base.Tablas()) {
            if (t.nombre.compare(QStringLiteral("Parcelas"), Qt::CaseInsensitive) == 0) {
                actual = t;
            }
        }
        if (CFormulario::ExisteCampo(columna, actual)) {
            continue;
        }
        for (const CampoDef& c : parcelas.campos) {
            if (c.nombre == columna) {
                Transaccion transaccion(base);
                base.Ejecutar(QStringLiteral("ALTER TABLE Parcelas ADD COLUMN ") +
                              DefinicionColumna(c, false, false, base.motor()));
                transaccion.Confirmar();
            }
        }
    }
    for (const TablaDef& tabla : EsquemaLocal()) {
        if (siNoAdmiteNulo(base, tabla)) {
            rehacerConSiNo(base, tabla);
        }
    }
    // El registro de los archivos de una generación: un archivo anterior no lo tiene.
    const TablaDef& enCurso = TablaGeneracionEnCurso();
    if (base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                    "name=? COLLATE NOCASE"),
                     {enCurso.nombre})
            .toInt() == 0) {
        Transaccion transaccion(base);
        base.Ejecutar(SentenciaCrearTabla(enCurso, base.motor()));
        transaccion.Confirmar();
    }
    // El historial de cambios: un archivo anterior no lo tiene y empieza vacío.
    if (!historial::TablasPresentes(base)) {
        Transaccion transaccion(base);
        historial::CrearTablas(base);
        transaccion.Confirmar();
    }
    // Supervisión: trabajo de los operadores y verificación, que un archivo anterior no tiene.
    for (const TablaDef& t : supervision::TablasSupervision()) {
        if (base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                        "AND name=? COLLATE NOCASE"),
                         {t.nombre})
                .toInt() == 0) {
            Transaccion transaccion(base);
            base.Ejecutar(SentenciaCrearTabla(t, base.motor()));
            transaccion.Confirmar();
        }
    }
    planillas::AgregarTablaPlanillas(base);
    // Las reservas de "Mod": un archivo anterior no las tiene.
    if (!existeTabla(base, TablaReservaParcela().nombre)) {
        Transaccion transaccion(base);
        base.Ejecutar(SentenciaCrearTabla(TablaReservaParcela(), base.motor()));
        transaccion.Confirmar();
    }
    cuentas::AgregarColumnas(base);
    // Un archivo de una versión anterior no tiene los índices del listado, o los tiene de otra
    // forma; con un millón de parcelas armarlos lleva unos segundos, una sola vez. Si están como
    // deben no se toma el candado de escritura, que puede tener otro programa.
    QList<IndiceDef> faltan;
    for (const IndiceDef& indice : IndicesLocales()) {
        if (base.Escalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND "
                                        "name=? COLLATE NOCASE"),
                         {indice.nombre})
                .toString() != SentenciaCrearIndice(indice, base.motor())) {
            faltan << indice;
        }
    }
    if (!faltan.isEmpty()) {
        Transaccion transaccion(base);
        for (const IndiceDef& indice : faltan) {
            base.Ejecutar(QStringLiteral("DROP INDEX IF EXISTS ") + indice.nombre);
            base.Ejecutar(SentenciaCrearIndice(indice, base.motor()));
        }
        transaccion.Confirmar();
    }
    // La versión del esquema, al final: un archivo que la tiene ya pasó por todo lo de arriba.
    if (base.Escalar(QStringLiteral("PRAGMA user_version")).toInt() < kVersionEsquema) {
        Transaccion transaccion(base);
        base.Ejecutar(QStringLiteral("PRAGMA user_version=%1").arg(kVersionEsquema));
        transaccion.Confirmar();
    }
}

namespace {

// En el servidor la base la crea quien lo administra; Calix crea en ella lo que le falte del
// esquema. Los errores de conexión nombran la clave de Calix.ini que hay que corregir.
void prepararServidor(Sesion& sesion) {
    if (!sesion.motorDesconocido.isEmpty()) {
        throw ErrorBase(
            ErroresMotor::Generico,
            QStringLiteral("El motor '%1' de la sección [BaseDatos] de Calix.ini no se conoce: "
                           "use motor=sqlite o motor=postgresql.")
                .arg(sesion.motorDesconocido));
    }
    CBaseDatos base;
    QString texto;
    int numero = 0;
    if (base.AbrirServidor(sesion.servidor, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    try {
        sesion.baseNueva = PrepararEsquemaServidor(base);
    } catch (const ErrorBase& e) {
        throw ErrorBase(
            e.numero(),
            QStringLiteral("No se pudo preparar la base de datos %1.").arg(base.Ruta()) +
                QStringLiteral("\r\n") + e.descripcion());
    }
}

}  // namespace

void ComprueboYCreoBase(Sesion& sesion) {
    if (sesion.motorLocal->EsquemaCompartido() || !sesion.motorDesconocido.isEmpty()) {
        prepararServidor(sesion);
        return;
    }
    const QString ruta = sesion.RutaLocal();
    if (QFileInfo::exists(ruta)) {
        sesion.baseNueva = false;
        return;
    }
    sesion.baseNueva = true;
    QString errorCreacion;
    try {
        CrearBaseLocal(ruta);
    } catch (const ErrorBase& e) {
        // El error de creación no se informa solo: decide la comprobación que sigue.
        errorCreacion = e.descripcion();
    }
    const auto borrar = [&] {
        QFile::remove(ruta);
        QFile::remove(ruta + QStringLiteral("-journal"));
    };
    try {
        if (CompruebaBase(sesion, ruta)) {
            return;
        }
    } catch (const ErrorBase&) {
        borrar();
        throw;
    }
    borrar();
    // Nadie termina la aplicación sin decir por qué: si la comprobación calló, se dice la causa.
    throw ErrorBase(
        ErroresMotor::Generico,
        QStringLiteral("No se pudo crear la base de datos %1.").arg(ruta) +
            (errorCreacion.isEmpty() ? QString() : QStringLiteral("\r\n") + errorCreacion));
}

qsizetype PrimerCaracterNoLatin1(const QString& texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        if (u > 0xFF || u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            return i;
        }
    }
    return -1;
}

bool TextoLatin1Imprimible(const QString& texto) {
    return PrimerCaracterNoLatin1(texto) < 0;
}
