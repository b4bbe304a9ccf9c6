#pragma once

#include <QList>
#include <QString>

class CBaseDatos;

// Los roles de la oficina en el servidor: quién puede qué lo decide el servidor con sus
// privilegios; Calix sólo lo refleja (botones apagados, mensajes). Los nombres viven aquí.
namespace roles {

inline constexpr char kOperador[] = "calix_operador";
inline constexpr char kSupervisor[] = "calix_supervisor";

// De menos a más: cada uno puede lo del anterior. El dueño de la base (y el archivo de un solo
// equipo) puede todo.
enum class Rol { Ninguno, Operador, Supervisor, Dueno };

QString Nombre(Rol rol);
// El SQL con %OPERADOR% y %SUPERVISOR% cambiados por los nombres de los roles.
QString EnSql(QString sql);
bool Alcanza(Rol actual, Rol necesario);

// El rol de quien está conectado y su usuario del servidor; en el archivo, Dueno y vacío.
Rol LeerRol(CBaseDatos& base);
QString UsuarioServidor(CBaseDatos& base);

// El texto de un botón que el rol no puede usar: quién sí puede.
QString SoloPara(Rol necesario);
// El mensaje cuando el servidor negó una acción (SQLSTATE 42501); detalle va tras "usuario".
QString Negado(Rol necesario, const QString& detalle = {});

struct Usuario {
    QString login;
    Rol rol = Rol::Ninguno;
};
// Los usuarios del servidor que pueden conectarse, con su rol de Calix.
QList<Usuario> Usuarios(CBaseDatos& base);
// Da o quita el rol (Ninguno lo quita): lo hace el servidor con la función del dueño, que sólo
// un supervisor puede llamar. Lanza ErrorBase.
void Asignar(CBaseDatos& base, const QString& login, Rol rol);
// "operador", "supervisor" o "ninguno"; false si no es uno de ellos.
bool DeTexto(const QString& texto, Rol* rol);

}  // namespace roles
