#pragma once

#include <QString>
#include <memory>

class CRegistros;
class Sesion;

// Mensaje de bienvenida guardado en MsgConfig de Sistema.mdb (sólo se usa la primera fila).
class CMsgIni {
  public:
    // Lee la primera fila; lanza ErrorBase si la tabla no se puede leer.
    explicit CMsgIni(Sesion& sesion);
    ~CMsgIni();

    QString NombreAplicativo;
    QString Mensaje;
    bool Activo = false;

    // Apaga la bienvenida para los próximos arranques.
    void NoMostrarMas();

    // La marca del menú: la primera fila manda y sin filas está apagada. Lanzan ErrorBase.
    static bool LeerActivo(Sesion& sesion);
    // El menú cambia la marca de todas las filas.
    static void GrabarActivo(Sesion& sesion, bool activo);

  private:
    std::unique_ptr<CRegistros> registros_;
};
