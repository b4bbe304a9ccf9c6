#pragma once

#include "app/MDI.h"
#include "support/Entorno.h"

// Ventana principal de prueba: no termina el proceso (cuenta los pedidos de terminar) y la
// ventana de inicio se cierra apenas termina el arranque, sin la espera de la aplicación.
struct Principal {
    explicit Principal(Entorno& e) : entorno(e), ventana(e.sesion()) {
        ventana.esperaInicio = 0;
        ventana.terminarAplicacion = [this] { ++terminada; };
    }
    Principal(const Principal&) = delete;
    Principal& operator=(const Principal&) = delete;

    // El arranque con la ventana de inicio, como lo corre la aplicación.
    bool cargar(const QString& linea = QString::fromLatin1(Entorno::kCuit)) {
        return ventana.Cargar(linea);
    }
    // Arranque y resto de la carga con la bienvenida apagada: queda la ventana de datos generales.
    bool cargarSinBienvenida(const QString& linea = QString::fromLatin1(Entorno::kCuit)) {
        if (!cargar(linea)) {
            return false;
        }
        entorno.sesion().conexionSistema.Ejecutar(QStringLiteral("UPDATE MsgConfig SET Activo=0"));
        ventana.show();
        ventana.CompletarCarga();
        return true;
    }

    Entorno& entorno;
    MDI ventana;
    int terminada = 0;
};
