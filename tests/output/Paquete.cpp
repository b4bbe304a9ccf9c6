/*
 * Test parcels are inserted straight into the local database here, and finished packages are read
 * back by running the external unzip program. leerDestino sorts out a folder and passes each
 * matching package to leer, which unpacks the outer zip, then the inner one, and returns both
 * documents as raw bytes. textos and estructura turn such bytes into lists that a test can
 * compare. Reading failures are not thrown: they come back as text in an error field or as an
 * extra list entry.
 */
#include "Paquete.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "data/general.h"
#include "services/Transaccion.h"

namespace paquete {

bool loteCargado(Entorno& e, int n) {
    if (!e.arrancar()) {
        return false;
    }
    Transaccion t(e.sesion().conexionLocal);
    e.agregarLote(1);
    for (int i = 0; i < n; ++i) {
        // Integer division starts a new planilla every 25 parcels: i = 24 still gives 1, i = 25
        // gives 2. par_Pda is different for each parcel.
        parcela(e, 1, {{"par_Planilla", 1 + i / 25}, {"par_Pda", 1 + i}});
    }
    t.Confirmar();
    e.sesion().numeroActual = 1;
    // The condition is built from the session, so the current number is assigned first.
    e.sesion().condicionActual = ArmarCondicion(e.sesion());
    return true;
}

void parcela(Entorno& e, qint32 lote, const QVariantMap& valores) {
    QVariantMap v{{QStringLiteral("par_Planilla"), 1},
                  {QStringLiteral("par_Pdo"), 55},
                  {QStringLiteral("par_Pda"), 1},
                  {QStringLiteral("par_ParN"), 0},
                  {QStringLiteral("par_ParL"), QString()},
                  {QStringLiteral("par_SubP"), QString()},
                  {QStringLiteral("par_Circ"), 0},
                  {QStringLiteral("par_Secc"), QString()},
                  {QStringLiteral("par_ChaN"), 0},
                  {QStringLiteral("par_ChaL"), QString()},
                  {QStringLiteral("par_QtaN"), 0},
                  {QStringLiteral("par_QtaL"), QString()},
                  {QStringLiteral("par_FraN"), 0},
                  {QStringLiteral("par_FraL"), QString()},
                  {QStringLiteral("par_MzaN"), 0},
                  {QStringLiteral("par_MzaL"), QString()},
                  {QStringLiteral("par_Calle"), QStringLiteral("Calle")},
                  {QStringLiteral("par_Nro"), 1},
                  {QStringLiteral("par_CodPo"), 1900},
                  {QStringLiteral("par_CodLoc"), 0},
                  {QStringLiteral("par_Cargado"), 1}};
    // insert replaces the value of an existing key, so the caller's values win over the samples. A
    // key that is not among the samples becomes one more column.
    for (auto i = valores.cbegin(); i != valores.cend(); ++i) {
        v.insert(i.key(), i.value());
    }
    QStringList columnas{QStringLiteral("cuit"), QStringLiteral("numero")};
    QVariantList datos{e.sesion().cuitActual.toLongLong(), lote};
    // Names and values are appended in step, so the nth placeholder receives the nth value.
    // Without extra keys that makes 23 columns: cuit, numero and the 21 samples.
    for (auto i = v.cbegin(); i != v.cend(); ++i) {
        columnas << i.key();
        datos << i.value();
    }
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("INSERT INTO Parcelas (%1) VALUES (%2)")
            .arg(columnas.join(QLatin1Char(',')),
                 QStringList(columnas.size(), QStringLiteral("?")).join(QLatin1Char(','))),
        datos);
}

qint64 contar(Entorno& e, const QString& sql) {
    return e.sesion().conexionLocal.Escalar(sql).toLongLong();
}

namespace {

// Returns what unzip wrote to its standard output. On failure the result is empty and error is
// overwritten; on success error is left alone, so one string can be shared by several calls and
// still show that one of them failed.
QByteArray unzip(const QStringList& args, QString& error) {
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    // A program that could not start also makes waitForFinished return false. Any exit code other
    // than 0 counts as a failure, including the one unzip uses for warnings.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error =
            QStringLiteral("unzip %1: %2")
                .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return p.readAllStandardOutput();
}

QStringList lineas(const QByteArray& texto) {
    return QString::fromUtf8(texto).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

Leido leer(const QString& paqueteFinal) {
    Leido r;
    r.entradas = lineas(unzip({QStringLiteral("-Z1"), paqueteFinal}, r.error));
    QString nombreInterior;
    QString nombreControl;
    for (const QString& n : std::as_const(r.entradas)) {
        // The outer package is told apart by extension alone: the .zip entry is the inner package
        // and the other one is the control document. With several of a kind, the last one listed
        // is kept.
        if (n.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
            nombreInterior = n;
        } else {
            nombreControl = n;
        }
    }
    r.control = unzip({QStringLiteral("-p"), paqueteFinal, nombreControl}, r.error);
    // unzip needs a real file to open, so the inner package is written to a temporary folder that
    // disappears when the function returns.
    QTemporaryDir dir;
    const QString interior = dir.filePath(QStringLiteral("interior.zip"));
    QFile f(interior);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(unzip({QStringLiteral("-p"), paqueteFinal, nombreInterior}, r.error));
        // Closing flushes the bytes to disk before another process reads them.
        f.close();
    }
    r.interiores = lineas(unzip({QStringLiteral("-Z1"), interior}, r.error));
    // value(0) yields an empty name when the inner listing is empty, where indexing would be out
    // of range.
    r.datos = unzip({QStringLiteral("-p"), interior, r.interiores.value(0)}, r.error);
    return r;
}

QStringList listar(const QString& zip) {
    QString error;
    const QStringList todas = lineas(unzip({QStringLiteral("-l"), zip}, error));
    // Encabezado de dos líneas, pie de dos: entre ellos, una entrada por línea con el nombre
    // en la cuarta columna.
    QStringList nombres;
    // Index 3 also skips the line with the archive's name, which comes before the two heading
    // lines. With 7 lines in total, entries 3 and 4 are taken.
    for (qsizetype i = 3; i + 2 < todas.size(); ++i) {
        // Skipping empty fields ignores the padding of the columns, and reading through to the
        // last field keeps names that contain blanks.
        nombres << todas[i].section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
    }
    return nombres;
}

QStringList textos(const QByteArray& documento, const QString& elemento) {
    QStringList r;
    QXmlStreamReader x(documento);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == elemento) {
            r << x.readElementText();
        }
    }
    // A parsing error is added as a last entry, so a comparison with the expected texts fails and
    // shows the reason.
    if (x.hasError()) {
        r << QStringLiteral("ERROR XML: ") + x.errorString();
    }
    return r;
}

QStringList estructura(const QByteArray& documento) {
    QStringList r;
    QXmlStreamReader x(documento);
    int nivel = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // The indent is one blank per open ancestor, taken before the level goes up:
            // <A><B/></A> gives "A" and " B". An empty element also produces an end event, so the
            // level comes back down.
            r << QString(nivel, QLatin1Char(' ')) + x.name().toString();
            ++nivel;
        } else if (t == QXmlStreamReader::EndElement) {
            --nivel;
        }
    }
    if (x.hasError()) {
        r << QStringLiteral("ERROR XML: ") + x.errorString();
    }
    return r;
}

QStringList archivos(const QString& carpeta) {
    // También carpetas: la de paso de zip de una corrida no debe quedar.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

Destino leerDestino(const QString& carpeta) {
    Destino d;
    for (const QString& nombre : archivos(carpeta)) {
        if (!nombre.startsWith(QLatin1String("Calix-")) ||
            !nombre.endsWith(QLatin1String(".zip"))) {
            d.otros << nombre;
            continue;
        }
        ++d.paquetes;
        const Leido l = leer(carpeta + QLatin1Char('/') + nombre);
        // The first error is kept while the loop goes on, so the remaining packages are still
        // counted.
        if (!l.error.isEmpty() && d.error.isEmpty()) {
            d.error = l.error;
        }
        for (const QString& r : textos(l.datos, QStringLiteral("DATOS"))) {
            d.claves << r.left(19);
        }
    }
    return d;
}

}  // namespace paquete
