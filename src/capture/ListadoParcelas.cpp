#include "capture/ListadoParcelas.h"

#include <QDateTime>

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "services/CBaseDatos.h"

namespace captura {

const QString kOrdenInicial =
    QStringLiteral("par_planilla,par_pdo,par_pda,par_parN,par_parL,par_subP");

const std::array<CampoBusqueda, 16> kCamposBusqueda{{
    {"Planilla Nro.", "txtPlanillaB", 6, "par_planilla", true},
    {"Partido", "txtPdoB", 3, "par_Pdo", true},
    {"Partida", "txtPdaB", 6, "par_Pda", true},
    {"Parcela", "txtParcNB", 4, "par_ParN", true},
    {"Parcela", "txtParcLB", 3, "par_ParL", false},
    {"SubParc.", "txtSubB", 6, "par_SubP", false},
    {"Circ.", "txtCircB", 2, "par_Circ", true},
    {"Secc.", "txtSeccB", 2, "par_Secc", false},
    {"Chacra", "txtChaNB", 4, "par_ChaN", true},
    {"Chacra", "txtChaLB", 3, "par_ChaL", false},
    {"Quinta", "txtQtaNB", 4, "par_QtaN", true},
    {"Quinta", "txtQtaLB", 3, "par_QtaL", false},
    {"Fracción", "txtFraNB", 4, "par_FraN", true},
    {"Fracción", "txtFraLB", 3, "par_FraL", false},
    {"Manzana", "txtMzaNB", 4, "par_MzaN", true},
    {"Manzana", "txtMzaLB", 3, "par_MzaL", false},
}};

namespace {

// La fecha del nodo del árbol; inválida si no se entiende.
QDateTime leerFechaEnvio(const QString& texto) {
    for (const char* formato : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "d/M/yyyy"}) {
        const QDateTime momento = QDateTime::fromString(texto, QLatin1String(formato));
        if (momento.isValid()) {
            return momento;
        }
    }
    return {};
}

// Un número del panel: sus dígitos, sin los blancos de los bordes. Lo que no es un número no
// es igual a ninguna parcela: va nulo y la igualdad no se cumple nunca.
QVariant numeroBuscado(const QString& texto) {
    bool valido = false;
    const qint64 numero = texto.trimmed().toLongLong(&valido);
    return valido ? QVariant(numero) : QVariant();
}

}  // namespace

ConsultaListado Listado(const Sesion& sesion, const QString& fecha) {
    ConsultaListado c;
    c.sql = QStringLiteral(
        "Select *,iif(par_Cargado,'Si','No') as formatoGenero,iif(par_NoUbicada,'No','Si') as "
        "Ubicada From Parcelas Where cuit=? and numero=?");
    bool cuitValido = false;
    const qint64 cuit = sesion.cuitActual.toLongLong(&cuitValido);
    c.parametros << (cuitValido ? QVariant(cuit) : QVariant()) << sesion.numeroActual;
    if (fecha.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" And ") + QLatin1String(kParcelasPendientes);
        return c;
    }
    c.sql += QStringLiteral(" And par_Enviado=True And par_FecEnvio=?");
    const QDateTime momento = leerFechaEnvio(fecha.trimmed());
    c.parametros << (momento.isValid() ? QVariant(TextoFechaMotor(momento)) : QVariant());
    return c;
}

QString OrdenDeColumna(int columna, qint16 sentido) {
    const QString d = sentido > 0 ? QStringLiteral("ASC") : QStringLiteral("DESC");
    switch (columna) {
        case 0:
            return QStringLiteral("par_Cargado ") + d;
        case 1:
            return QStringLiteral("par_planilla ") + d + QStringLiteral(",par_pdo,par_pda");
        case 2:
            return QStringLiteral("par_pdo ") + d + QStringLiteral(",par_pda,par_planilla");
        case 3:
            return QStringLiteral("par_pda ") + d + QStringLiteral(",par_planilla");
        case 4:
            return QStringLiteral("par_nomen ") + d + QStringLiteral(",par_planilla");
        case 5:
            return QStringLiteral("par_NoUbicada ") + d + QStringLiteral(",par_planilla,par_nomen");
        default:
            return {};
    }
}

Criterio CriterioBusqueda(const Busqueda& busqueda) {
    Criterio c;
    QStringList terminos;
    // El criterio como texto, con cada valor escrito como literal: sólo decide si se busca el
    // siguiente; al motor van los parámetros.
    QString texto;
    auto anotar = [&](const QString& columna, const QString& literal) {
        texto += (texto.isEmpty() ? QString() : QStringLiteral(" And ")) + columna +
                 QLatin1Char('=') + literal;
    };
    auto agregar = [&](const QString& columna, const QVariant& valor, const QString& literal) {
        terminos << columna + QStringLiteral("=?");
        c.parametros << valor;
        anotar(columna, literal);
    };
    for (int i = 0; i < static_cast<int>(kCamposBusqueda.size()); ++i) {
        const CampoBusqueda& campo = kCamposBusqueda[i];
        const QString valor = busqueda.textos.value(i);
        if (valor.trimmed().isEmpty()) {
            continue;
        }
        const QString columna = QLatin1String(campo.columna);
        if (campo.numerico) {
            agregar(columna, numeroBuscado(valor), valor.trimmed());
        } else {
            // Las letras se comparan sin mirar mayúsculas, como el motor original: lower iguala
            // las de ASCII (en los dos motores) y las dos formas del texto cubren las demás (ñ,
            // Ñ, é, É).
            terminos << QStringLiteral("lower(%1) IN (lower(?),lower(?))").arg(columna);
            c.parametros << valor.toUpper() << valor.toLower();
            anotar(columna, LiteralSql(valor));
        }
    }
    for (const auto& [marca, columna] :
         {std::pair{busqueda.cargada, "formatoGenero"}, std::pair{busqueda.ubicada, "Ubicada"}}) {
        if (marca != Marca::Ninguna) {
            const QString valor = marca == Marca::Si ? QStringLiteral("Si") : QStringLiteral("No");
            agregar(QLatin1String(columna), valor, LiteralSql(valor));
        }
    }
    c.sql = terminos.join(QStringLiteral(" And "));
    // Termina en 'Si' o 'No': se sigue desde la parcela actual, así cada búsqueda repetida
    // avanza una parcela entre las que cumplen.
    const QStringView fin = QStringView(texto).right(4);
    c.siguiente = fin.size() == 4 && fin[0] == QLatin1Char('\'') &&
                  (fin[1] == QLatin1Char('S') || fin[1] == QLatin1Char('N')) &&
                  (fin[2] == QLatin1Char('i') || fin[2] == QLatin1Char('o')) &&
                  fin[3] == QLatin1Char('\'');
    return c;
}

Criterio CriterioNomenclatura(const QString& nomenclatura) {
    return {QStringLiteral("par_Nomen=?"), {nomenclatura}, false};
}

}  // namespace captura
