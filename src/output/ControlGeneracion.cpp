#include "output/ControlGeneracion.h"

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "services/CBaseDatos.h"

QString ConsultaPlanillaIncompleta(const QString& condicion) {
    // Las planillas salen en orden del índice parcial de las parcelas sin cargar y cada una se
    // confirma por el prefijo de la clave; la primera que cumple termina la consulta. Con todo
    // cargado no se lee ninguna parcela; a medio cargar, a lo sumo se recorre el lote una vez.
    // El "+" deja al motor en la clave: con el índice de las pendientes recorrería todas las
    // cargadas del lote para cada planilla.
    return QStringLiteral("Select p.par_Planilla As Planilla From Parcelas p Where ") + condicion +
           QStringLiteral(" And ") + QLatin1String(kParcelasSinCargar) +
           QStringLiteral(
               " Group By p.par_Planilla Having Exists (Select 1 From Parcelas q Where ") +
           condicion +
           QStringLiteral(
               " And q.par_Planilla=p.par_Planilla And +q.par_Enviado=False And "
               "+q.par_Cargado=True) Order By p.par_Planilla Limit 1");
}

QString ConsultaHayParaInformar(const QString& condicion) {
    // Basta saber si hay alguna: el índice de las pendientes lo dice sin recorrer el lote.
    return QStringLiteral("Select Exists (Select 1 From Parcelas Where ") + condicion +
           QStringLiteral(" And ") + QLatin1String(kParcelasPendientes) +
           QStringLiteral(" And par_Cargado=True)");
}

qint32 PlanillaIncompleta(CBaseDatos& base, const QString& condicion) {
    auto registros =
        base.AbrirConsulta(ConsultaPlanillaIncompleta(condicion), CBaseDatos::Instantanea);
    if (registros->CantidadRegistros() == 0) {
        return 0;
    }
    registros->MoverPrimero();
    return registros->Valor(QStringLiteral("Planilla")).toInt();
}

qint32 PlanillaIncompleta(Sesion& sesion) {
    return PlanillaIncompleta(sesion.conexionLocal, sesion.condicionActual);
}

QString RechazoResultados(CBaseDatos& base, const QString& condicion) {
    if (!base.Escalar(ConsultaHayParaInformar(condicion)).toBool()) {
        return QStringLiteral("No Existen Datos A Informar");
    }
    const qint32 n = PlanillaIncompleta(base, condicion);
    if (n != 0) {
        return QStringLiteral("Debe Completar la Información de Varesta de la Planilla ") +
               QString::number(n);
    }
    return {};
}

QString RechazoResultados(Sesion& sesion) {
    return RechazoResultados(sesion.conexionLocal, sesion.condicionActual);
}
