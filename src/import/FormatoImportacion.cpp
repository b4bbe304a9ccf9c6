/*
 * Reads the import format and its lists of permitted values from the system database, and turns
 * the format into rows of text for a grid. Each query is walked once from first to last, and the
 * caller receives its own list of plain values. Nulls become 0 or empty text, with separate flags
 * for tipo and longitud.
 */
#include "import/FormatoImportacion.h"

#include "services/CBaseDatos.h"

namespace {

QString texto(const CRegistros& r, const char* campo) {
    const QVariant v = r.Valor(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString();
}

int entero(const CRegistros& r, const char* campo) {
    const QVariant v = r.Valor(QString::fromLatin1(campo));
    return v.isNull() ? 0 : v.toInt();
}

}  // namespace

QList<CampoFormato> LeerFormato(CBaseDatos& sistema, bool ordenado) {
    auto r =
        sistema.AbrirConsulta(ordenado ? QStringLiteral("select * from importacion order by orden")
                                       : QStringLiteral("select * from importacion"),
                              CBaseDatos::Instantanea);
    QList<CampoFormato> campos;
    for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
        CampoFormato c;
        c.orden = entero(*r, "orden");
        c.desde = entero(*r, "desde");
        c.hasta = entero(*r, "hasta");
        c.longitud = entero(*r, "longitud");
        // entero() has already turned a null into 0, so this flag is what tells a missing longitud
        // from a stored 0.
        c.longitudNula = r->Valor(QStringLiteral("longitud")).isNull();
        c.tipo = texto(*r, "tipo");
        c.tipoNulo = r->Valor(QStringLiteral("tipo")).isNull();
        c.conCepto = texto(*r, "conCepto");
        c.rubro = texto(*r, "rubro");
        c.subrubro = texto(*r, "subrubro");
        c.esindice = entero(*r, "esindice");
        // Both bounds stay variants so that a missing bound remains distinct from a bound of 0.
        c.valorMi = r->Valor(QStringLiteral("valorMi"));
        c.valorMa = r->Valor(QStringLiteral("valorMa"));
        campos << c;
    }
    return campos;
}

QList<ValorIndice> LeerIndices(CBaseDatos& sistema, int idTabPar) {
    auto r = sistema.AbrirConsulta(QStringLiteral("select * from Tindices where IDTabPar=?"),
                                   CBaseDatos::Instantanea, {idTabPar});
    QList<ValorIndice> valores;
    for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
        const QVariant d = r->Valor(QStringLiteral("descripcion"));
        valores << ValorIndice{r->Valor(QStringLiteral("valorposible")),
                               d.isNull() ? QString() : d.toString()};
    }
    return valores;
}

QStringList EncabezadoFormato() {
    return {QStringLiteral("Rubro"),        QStringLiteral("SubRubro"), QStringLiteral("Concepto"),
            QStringLiteral("Tipo de dato"), QStringLiteral("Desde"),    QStringLiteral("Hasta")};
}

QList<QStringList> cargarFormato(CBaseDatos& sistema) {
    QList<QStringList> filas;
    for (const CampoFormato& c : LeerFormato(sistema, true)) {
        QString tipo = c.tipo;
        const QString limpio = c.tipo.trimmed();
        if (limpio == QStringLiteral("Texto") || limpio == QStringLiteral("Número")) {
            // Gives "Texto (8)" for longitud 8 and "Texto ()" when longitud is null. The
            // comparison ignores outer blanks, but the text shown is the one stored.
            tipo += QStringLiteral(" (") +
                    (c.longitudNula ? QString() : QString::number(c.longitud)) +
                    QStringLiteral(")");
        }
        // A position of 0, which is also what a null becomes, shows as an empty cell.
        filas << QStringList{c.rubro,
                             c.subrubro,
                             c.conCepto,
                             tipo,
                             c.desde == 0 ? QString() : QString::number(c.desde),
                             c.hasta == 0 ? QString() : QString::number(c.hasta)};
    }
    return filas;
}
