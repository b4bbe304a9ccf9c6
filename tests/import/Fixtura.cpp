/*
 * Builds the inputs for import tests and reads back their effects. A lot and its session are
 * prepared first, the layout table and index values can then be replaced in the system database,
 * and fixed-width lines are generated and written to a file that Caso::importar passes to the
 * importer. The remaining helpers look at the local database, the transaction state and the
 * inconsistency report.
 */
#include "Fixtura.h"

#include <sqlite3.h>

#include <QFile>

#include "data/general.h"

namespace fixtura {

void prepararLote(Entorno& e, qint32 numero) {
    if (!e.arrancar()) {
        qFatal("No arrancó el entorno de prueba");
    }
    e.agregarLote(numero);
    // Set before the condition is built, since ArmarCondicion works from the session.
    e.sesion().numeroActual = numero;
    e.sesion().condicionActual = ArmarCondicion(e.sesion());
}

void usarFormato(Entorno& e, const QList<FilaFormato>& filas) {
    CBaseDatos& s = e.sesion().conexionSistema;
    // Replaces the whole layout, so rows from an earlier call cannot mix with the new ones. This
    // table is in the system database; enPaso() counts the one of the same name in the local
    // database.
    s.Ejecutar(QStringLiteral("DELETE FROM importacion"));
    for (const FilaFormato& f : filas) {
        s.Ejecutar(QStringLiteral("INSERT INTO importacion (orden, desde, hasta, longitud, tipo, "
                                  "conCepto, rubro, subrubro, esindice, valorMi, valorMa) "
                                  "VALUES (?,?,?,?,?,?,'Parcela','Nomenclatura',?,?,?)"),
                   {f.orden, f.desde, f.hasta, f.longitud, f.tipo, f.concepto, f.esindice,
                    f.valorMi, f.valorMa});
    }
}

// Positions start at 1 and include both ends, so length is end - start + 1: Partida runs from 10
// to 15 and takes 6. The fields follow one another without gaps up to column 56, in the order and
// widths that linea() writes.
QList<FilaFormato> formatoEntregado() {
    const QString E = QStringLiteral("Numerico(Entero)");
    const QString L = QStringLiteral("Numerico(Entero Largo)");
    const QString T = QStringLiteral("Texto");
    return {{1, 1, 6, 6, L, QStringLiteral("Planilla"), {}, 1, 999999},
            {2, 7, 9, 3, E, QStringLiteral("Partido"), {}, 1, 999},
            {3, 10, 15, 6, L, QStringLiteral("Partida"), {}, 1, 999999},
            {4, 16, 19, 4, E, QStringLiteral("Parcela"), {}, 0, 9999},
            {5, 20, 22, 3, T, QStringLiteral("Parcela (letra)")},
            {6, 23, 25, 3, T, QStringLiteral("Subparcela")},
            {7, 26, 27, 2, E, QStringLiteral("Circunscripción"), {}, 0, 99},
            {8, 28, 29, 2, T, QStringLiteral("Sección")},
            {9, 30, 33, 4, E, QStringLiteral("Chacra"), {}, 0, 9999},
            {10, 34, 35, 2, T, QStringLiteral("Chacra (letra)")},
            {11, 36, 39, 4, E, QStringLiteral("Quinta"), {}, 0, 9999},
            {12, 40, 42, 3, T, QStringLiteral("Quinta (letra)")},
            {13, 43, 46, 4, E, QStringLiteral("Fracción"), {}, 0, 9999},
            {14, 47, 49, 3, T, QStringLiteral("Fracción (letra)")},
            {15, 50, 53, 4, E, QStringLiteral("Manzana"), {}, 0, 9999},
            {16, 54, 56, 3, T, QStringLiteral("Manzana (letra)")}};
}

void agregarIndice(Entorno& e, int lista, const QVariant& valor, const QString& descripcion) {
    e.sesion().conexionSistema.Ejecutar(
        QStringLiteral("INSERT INTO Tindices (IDTabPar, valorposible, descripcion) VALUES (?,?,?)"),
        {lista, valor, descripcion});
}

namespace {
// Pads on the left but does not cut: 12345 in a width of 4 gives five characters and shifts the
// fields after it.
QByteArray num(int v, int ancho) {
    return QByteArray::number(v).rightJustified(ancho, ' ');
}
// Cuts or pads to the exact width. Latin-1 uses one byte per character, so accented letters do not
// move the columns.
QByteArray txt(const QString& v, int ancho) {
    return v.toLatin1().leftJustified(ancho, ' ', true);
}
}  // namespace

// The widths add up to 56 and must change together with formatoEntregado().
QByteArray linea(const Parcela& p) {
    return num(p.planilla, 6) + num(p.pdo, 3) + num(p.pda, 6) + num(p.parN, 4) + txt(p.parL, 3) +
           txt(p.subP, 3) + num(p.circ, 2) + txt(p.secc, 2) + num(p.chaN, 4) + txt(p.chaL, 2) +
           num(p.qtaN, 4) + txt(p.qtaL, 3) + num(p.fraN, 4) + txt(p.fraL, 3) + num(p.mzaN, 4) +
           txt(p.mzaL, 3);
}

// Gives a different partida to each line, 20 lines to each planilla, and a parcel number that
// restarts every 50. Line i = 50 has planilla 3, partida 1050 and parcel 0. The last line also
// ends with fin.
QByteArray lineas(int n, const QByteArray& fin) {
    QByteArray r;
    for (int i = 0; i < n; ++i) {
        Parcela p;
        p.planilla = 1 + i / 20;
        p.pda = 1000 + i;
        p.parN = i % 50;
        r += linea(p) + fin;
    }
    return r;
}

QString escribir(const Entorno& e, const QString& nombre, const QByteArray& contenido) {
    const QString ruta = e.anfitrion() + QLatin1Char('/') + nombre;
    QFile f(ruta);
    // Opened without text mode, so the line endings chosen by the test reach the file unchanged.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(contenido);
    f.close();
    return ruta;
}

qint64 contar(Entorno& e, const QString& sql) {
    return e.sesion().conexionLocal.Escalar(sql).toLongLong();
}

bool sinTransaccion(Entorno& e) {
    CBaseDatos& b = e.sesion().conexionLocal;
    // Asks both the wrapper's own counter and the engine, as a depth of 0 alone would not show a
    // transaction still open in SQLite.
    return b.ProfundidadTransaccion() == 0 && !b.TransaccionEnMotor();
}

QString leer(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

Caso::Caso() {
    prepararLote(e);
    c.intervaloEventos = 0;
}

// Writes the content to disk first, because the importer takes a path, and returns the importer's
// own result.
bool Caso::importar(const QByteArray& contenido, const QString& nombre) {
    return c.Importar(escribir(e, nombre, contenido));
}

qint64 Caso::parcelas() {
    return contar(e, QStringLiteral("SELECT count(*) FROM Parcelas"));
}

qint64 Caso::enPaso() {
    return contar(e, QStringLiteral("SELECT count(*) FROM importacion"));
}

// Text of the report in the environment's folder; it comes back empty if the file cannot be
// opened.
QString Caso::incon() {
    return leer(e.carpeta() + QStringLiteral("/InconImport.txt"));
}

}  // namespace fixtura
