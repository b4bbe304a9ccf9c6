#include "startup/Arranque.h"

#include <QDir>
#include <QRegularExpression>

#include "data/Anotadores.h"
#include "data/Migracion.h"
#include "data/Sesion.h"
#include "data/configWin.h"
#include "data/general.h"
#include "history/Historial.h"
#include "output/RegistroGeneracion.h"
#include "supervision/Trabajo.h"

const char* const kTituloPrincipal = "Operativo Varesta de Domicilios en la Provincia de Norvana";

bool CargarContribuyente(Sesion& sesion) {
    CBaseDatos& host = sesion.conexionHost;
    int numero = 0;
    QString texto;
    if (host.Abrir(sesion.RutaHost(), sesion.textoAcceso, false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    // La línea de órdenes viene de afuera: va como parámetro, nunca pegada al SQL.
    auto registros = host.AbrirConsulta(QStringLiteral("select * from contribs where cuit=?"),
                                        CBaseDatos::Instantanea, {sesion.lineaComando});
    if (registros->CantidadRegistros() == 0) {
        sesion.mensajes->MostrarError(
            QStringLiteral("Imposible localizar los datos del contribuyente ") +
            sesion.lineaComando);
        host.Cerrar();
        return false;
    }
    registros->MoverPrimero();
    sesion.razonSocial = registros->Valor(QStringLiteral("descrip")).toString();
    sesion.nroContribuyente = registros->Valor(QStringLiteral("nContrib")).toInt();
    return true;
}

void RegistrarAnotadores() {
    // El historial primero: es el orden en que se escribían.
    RegistrarAnotador(historial::AnotadorHistorial());
    RegistrarAnotador(supervision::AnotadorTrabajo());
}

bool CuitValido(const QString& cuit) {
    static const QRegularExpression once(QStringLiteral("^[0-9]{11}$"));
    return once.match(cuit).hasMatch();
}

namespace {

bool pasosArranque(Sesion& sesion, const QString& lineaComando, const OpcionesArranque& opciones) {
    auto estado = [&](const QString& texto) {
        if (opciones.estado) {
            opciones.estado(texto);
        }
    };
    try {
        if (opciones.verificarRegional) {
            estado(QStringLiteral("Verificando configuración del sistema..."));
            VerificarFormatoNumero(sesion.regional, *sesion.mensajes);
            VerificarFormatoFecha(sesion.regional, *sesion.mensajes);
        }
        estado(QStringLiteral("Realizando mantenimiento del sistema..."));
        migracion::BorrarRestos(sesion);
        estado(QStringLiteral("Cargando contribuyente...."));

        sesion.lineaComando = lineaComando;
        if (sesion.lineaComando.isEmpty()) {
            sesion.mensajes->MostrarError(QStringLiteral(
                "El ingreso al sistema se debe realizar por medio del módulo Tanux."));
            return false;
        }
        sesion.cuitActual = SoloDigitos(sesion.lineaComando);
        if (!CargarContribuyente(sesion)) {
            return false;
        }
        // Cada criterio sobre la base local lleva el C.U.I.T. como número: sin sus 11 dígitos
        // cualquier consulta posterior fallaría lejos de aquí.
        if (!CuitValido(sesion.cuitActual)) {
            sesion.mensajes->MostrarError(
                QStringLiteral("El C.U.I.T. %1 no es válido: debe tener 11 dígitos.")
                    .arg(sesion.lineaComando));
            return false;
        }
        if (opciones.contribuyenteCargado) {
            opciones.contribuyenteCargado(sesion.razonSocial);
        }

        estado(QStringLiteral("Creando base de datos..."));
        if (!ComprueboYCreoBase(sesion)) {
            return false;
        }
        QDir::setCurrent(sesion.carpetaAplicacion);

        estado(QStringLiteral("Inicializando base de datos..."));
        if (!AbrirBases(sesion, false, true)) {
            return false;
        }
        if (!sesion.baseNueva) {
            MigrarColumnas(sesion);
        }
        // Lo que dejó una generación cortada se resuelve ya; el paquete de una que se confirmó
        // sin llegar a avisarlo se nombra.
        const salida::Restos restos =
            salida::RecuperarGeneraciones(sesion.conexionLocal, sesion.equipo);
        for (const QString& paquete : restos.completados) {
            sesion.mensajes->MostrarInformacion(
                QStringLiteral("Una generación anterior se cortó después de marcar sus parcelas; "
                               "su paquete a transmitir es: ") +
                paquete);
        }
        for (const QString& aviso : restos.ajenos) {
            sesion.mensajes->MostrarInformacion(aviso);
        }
        estado(QStringLiteral("Cargando aplicación..."));
        return true;
    } catch (const ErrorBase& e) {
        sesion.mensajes->MostrarError(e.descripcion());
        return false;
    }
}

}  // namespace

bool EjecutarArranque(Sesion& sesion, const QString& lineaComando,
                      const OpcionesArranque& opciones) {
    RegistrarAnotadores();
    if (pasosArranque(sesion, lineaComando, opciones)) {
        return true;
    }
    // La aplicación no sigue con datos a medias: se cierra todo lo que se haya abierto.
    sesion.conexionLocal.Cerrar();
    sesion.conexionSistema.Cerrar();
    sesion.conexionHost.Cerrar();
    return false;
}
