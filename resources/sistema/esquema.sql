-- Base de consulta Sistema.mdb: se arma en la compilación a partir de este texto.
PRAGMA journal_mode = DELETE;
CREATE TABLE MsgConfig (
  NombreAplicativo TEXT,
  Mensaje TEXT,
  Activo INTEGER CHECK (Activo IN (0, 1))
) STRICT;
-- Listas de valores permitidos de los campos índice del formato de importación.
CREATE TABLE Tindices (
  IDTabPar INTEGER NOT NULL,
  valorposible ANY,
  descripcion TEXT
) STRICT;
-- Formato de los archivos de parcelas (no confundir con la tabla de paso de Calix.mdb).
CREATE TABLE importacion (
  orden INTEGER NOT NULL,
  desde INTEGER,
  hasta INTEGER,
  longitud INTEGER,
  tipo TEXT,
  conCepto TEXT,
  rubro TEXT,
  subrubro TEXT,
  esindice INTEGER,
  valorMi REAL,
  valorMa REAL
) STRICT;
CREATE TABLE Partidos (
  codpartido INTEGER PRIMARY KEY,
  partido TEXT NOT NULL
) STRICT;
CREATE TABLE localidad (
  id_localidad INTEGER PRIMARY KEY,
  t_localidad TEXT NOT NULL
) STRICT;
CREATE TABLE CPostal_lnk_pdos (
  id_cpostal INTEGER NOT NULL,
  id_localidad INTEGER NOT NULL,
  id_partido INTEGER NOT NULL
) STRICT;
CREATE INDEX CPostal_lnk_pdos_partido ON CPostal_lnk_pdos (id_partido, id_cpostal);
