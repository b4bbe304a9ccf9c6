#pragma once

#include <QString>
#include <QStringList>

#include "services/Roles.h"

class Sesion;

// La orden "usuarios": los usuarios del servidor con su rol de Calix, o asignar uno.
struct PedidoUsuarios {
    bool asignar = false;
    QString login;
    roles::Rol rol = roles::Rol::Ninguno;
};

// Lee lo que sigue a "usuarios"; false con el motivo si está mal.
bool LeerPedidoUsuarios(const QStringList& opciones, PedidoUsuarios& pedido, QString& motivo);

// Devuelve el código de salida (0 o 1).
int CorrerUsuarios(Sesion& sesion, const PedidoUsuarios& pedido);
