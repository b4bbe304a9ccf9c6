/*
 * Supplies the SQLite side of Motor: fragments of SQL that callers splice into their statements,
 * and factories for prepared statements and bulk loads. The fragments for integer lists depend on
 * one another, since the text, the table expression and the first position must agree. A bulk load
 * binds the columns of a row in order, inserts at the end of the row and groups rows under a
 * savepoint that is released or rolled back. The engine object has no fields, and a single
 * instance is shared.
 */
#include <QStringList>

#include "services/CBaseDatos.h"
#include "services/CargaMasiva.h"
#include "services/Motor.h"
#include "services/Transaccion.h"
#include "services/sqlite/SentenciaSqlite.h"

namespace {

// La carga en el archivo: una inserción preparada por fila, en bloques que son puntos de
// guardado dentro de la transacción de quien carga (el disco se escribe una vez, al final).
class CargaSqlite : public CargaMasiva {
  public:
    // For table T with columns a and b the text is INSERT INTO T (a,b) VALUES (?,?). Names are
    // inserted as given, so they must already be valid SQL. All four statements are prepared once,
    // here.
    CargaSqlite(CBaseDatos& base, const QString& tabla, const QStringList& columnas)
        : alta_(base,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabla, columnas.join(QLatin1Char(',')),
                         QStringList(columnas.size(), QStringLiteral("?")).join(QLatin1Char(',')))),
          abrir_(base, QStringLiteral("SAVEPOINT bloque_importacion")),
          confirmar_(base, QStringLiteral("RELEASE bloque_importacion")),
          deshacer_(base, QStringLiteral("ROLLBACK TO bloque_importacion")) {}

    // The index grows before binding, so the first value of a row goes to parameter 1. Values must
    // arrive in the order of the column list.
    void entero(qint64 valor) override { alta_.entero(++indice_, valor); }
    void texto(QStringView valor) override { alta_.texto(++indice_, valor); }
    void finFila() override {
        // Reset before inserting, so that a row that fails does not shift the positions of the
        // next one.
        indice_ = 0;
        if (!abierto_) {
            // The savepoint opens with the first row of a block, so a block without rows runs no
            // SQL.
            abrir_.ejecutar();
            abierto_ = true;
        }
        alta_.ejecutar();
    }
    void finBloque() override {
        if (abierto_) {
            confirmar_.ejecutar();
            abierto_ = false;
        }
    }
    void descartar() override {
        indice_ = 0;
        if (abierto_) {
            deshacer_.ejecutar();
            // ROLLBACK TO undoes the rows but leaves the savepoint open; RELEASE is what removes
            // it.
            confirmar_.ejecutar();
            abierto_ = false;
        }
    }
    void terminar(bool conservar) override {
        if (conservar) {
            finBloque();
        } else {
            // Undoes the open block only. Blocks already released belong to the caller's
            // transaction, which decides their fate.
            descartar();
        }
    }
    qint64 filaFallida() const override { return 0; }

  private:
    Sentencia alta_;
    Sentencia abrir_;
    Sentencia confirmar_;
    Sentencia deshacer_;
    int indice_ = 0;
    bool abierto_ = false;
};

class MotorSqlite : public Motor {
  public:
    QString TipoEntero() const override { return QStringLiteral("INTEGER"); }
    QString TipoReal() const override { return QStringLiteral("REAL"); }
    QString TipoTexto() const override { return QStringLiteral("TEXT"); }
    QString TipoSiNo() const override { return QStringLiteral("INTEGER"); }
    QString TipoValor() const override { return QStringLiteral("ANY"); }
    QString ReglaFecha(const QString& columna) const override {
        // datetime returns the normal form, so the rule accepts only text already written that
        // way: '2024-05-01' becomes '2024-05-01 00:00:00' and is rejected. IS lets NULL pass, and
        // text that is not a date gives NULL and fails.
        return QStringLiteral("datetime(%1) IS %1").arg(columna);
    }
    // This exact type makes the column an alias of the rowid, so SQLite assigns the number when
    // the insert omits it.
    QString ClaveNumerada() const override { return QStringLiteral("INTEGER PRIMARY KEY"); }
    QString CrearTabla(bool siNoExiste) const override {
        return siNoExiste ? QStringLiteral("CREATE TABLE IF NOT EXISTS ")
                          : QStringLiteral("CREATE TABLE ");
    }
    QString FinTabla(bool sinRowid) const override {
        return sinRowid ? QStringLiteral(" STRICT, WITHOUT ROWID") : QStringLiteral(" STRICT");
    }
    QString ColumnaIdentidad(const QString&) const override { return {}; }
    QString NombreClave(const QString&) const override { return QStringLiteral("PrimaryKey"); }
    // Cada índice de SQLite termina solo en el rowid.
    QStringList CamposIndice(QStringList campos, const QString&) const override { return campos; }
    QString OrdenBinario(const QString& columna) const override { return columna; }

    QString Cifras(const QString& expresion, int cifras) const override {
        // With 5 digits and expression n this gives printf('%05d',n), which turns 42 into 00042.
        return QStringLiteral("printf('%0") + QString::number(cifras) + QStringLiteral("d',") +
               expresion + QLatin1Char(')');
    }
    QString SoloCifras(const QString& expresion) const override {
        // True when no character lies outside 0-9: '12a' fails, while an empty string passes.
        return expresion + QStringLiteral(" NOT GLOB '*[^0-9]*'");
    }
    // Un solo printf por fila es lo que menos cuesta. Con "%0*d" el ancho crece en uno para los
    // negativos: Format deja tantas cifras y el signo delante.
    QString Armar(const QList<Pieza>& piezas) const override {
        QString formato;
        QStringList valores;
        for (const Pieza& p : piezas) {
            switch (p.clase) {
                case Pieza::Fijo:
                    // The text sits inside a printf format that is itself an SQL literal, so both
                    // % and the quote are doubled: 5% becomes 5%%.
                    formato += QString(p.valor)
                                   .replace(QLatin1Char('%'), QStringLiteral("%%"))
                                   .replace(QLatin1Char('\''), QStringLiteral("''"));
                    break;
                case Pieza::Numero:
                    formato += QStringLiteral("%0*d");
                    // With 4 digits, 7 gives 0007; for -7 the width becomes 5 and the result is
                    // -0007.
                    valores
                        << QStringLiteral("%1+(%2<0),%2").arg(QString::number(p.cifras), p.valor);
                    break;
                case Pieza::Texto:
                    formato += QStringLiteral("%s");
                    valores << p.valor;
                    break;
            }
        }
        // Both arguments go in a single arg call, so a % followed by a digit inside formato is not
        // taken for a marker.
        return QStringLiteral("printf('%1',%2)").arg(formato, valores.join(QLatin1Char(',')));
    }

    QString ColumnasObligatorias() const override {
        // The quotes are needed because NOTNULL is also an SQLite operator.
        return QStringLiteral("SELECT lower(name) FROM pragma_table_info(?) WHERE \"notnull\"");
    }
    QString MarcaEntera() const override { return QStringLiteral("?"); }
    // SQLite does not reorder the tables of a CROSS JOIN, so the left one stays the outer loop.
    QString JuntaEnOrden() const override { return QStringLiteral("CROSS JOIN"); }
    // Un arreglo JSON; json_each numera desde 0.
    QString TablaDeEnteros() const override { return QStringLiteral("json_each(?) AS b"); }
    QString TextoDeEnteros(const qint64* desde, const qint64* hasta) const override {
        // The brackets make the text a JSON array, the form json_each expects in TablaDeEnteros.
        return ListaEnteros(desde, hasta, QLatin1Char('['), QLatin1Char(']'));
    }
    int PrimerLugar() const override { return 0; }
    // Unlike =, IS is true when both sides are NULL.
    QString IgualConNulos() const override { return QStringLiteral(" IS ?"); }

    QString BloqueoFila() const override { return {}; }
    void TomarLote(CBaseDatos&, qint32, qint32, bool) const override {}

    void TablaDePasoPropia(CBaseDatos&, const QString&) const override {}
    std::unique_ptr<CargaMasiva> NuevaCarga(CBaseDatos& base, const QString& tabla,
                                            const QStringList& columnas) const override {
        return std::make_unique<CargaSqlite>(base, tabla, columnas);
    }

    bool CopiaPorArchivo() const override { return true; }
    bool EsquemaCompartido() const override { return false; }

    std::unique_ptr<SentenciaMotor> Preparar(CBaseDatos& base, const QString& sql) const override {
        return std::make_unique<SentenciaSqlite>(base, sql);
    }
};

}  // namespace

const Motor& Motor::Archivo() {
    // Built on the first call; the language makes that initialization happen once even with
    // several threads.
    static const MotorSqlite motor;
    return motor;
}
